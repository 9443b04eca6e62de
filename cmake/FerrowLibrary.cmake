# One library per subsystem folder. Sources are picked up by glob, so adding a
# file needs no edit here. Files under <folder>/ui/ form a second library,
# ferrow_<folder>_ui, the only one allowed to use QtWidgets; the rest of the
# folder uses QtCore and QtGui at most.
set(FERROW_CORE_LIBS "" CACHE INTERNAL "")
set(FERROW_UI_LIBS "" CACHE INTERNAL "")

function(ferrow_subsystem name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB core_src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  file(GLOB ui_src CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h)
  set(prev_core ${FERROW_CORE_LIBS})
  set(prev_ui ${FERROW_UI_LIBS})

  set(core ferrow_${name})
  add_library(${core} STATIC ${core_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${core} PUBLIC ${CMAKE_SOURCE_DIR} ${dir})
  target_link_libraries(${core} PUBLIC ${prev_core} Qt6::Core Qt6::Gui Threads::Threads ${ARG_LINK})
  target_compile_options(${core} PRIVATE -Wall -Wextra -Wno-unused-parameter)

  set(ui ferrow_${name}_ui)
  add_library(${ui} STATIC ${ui_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${ui} PUBLIC ${CMAKE_SOURCE_DIR} ${dir})
  target_link_libraries(${ui} PUBLIC ${core} ${prev_ui} Qt6::Widgets)
  target_compile_options(${ui} PRIVATE -Wall -Wextra -Wno-unused-parameter)

  set(FERROW_CORE_LIBS ${prev_core} ${core} CACHE INTERNAL "")
  set(FERROW_UI_LIBS ${prev_ui} ${ui} CACHE INTERNAL "")
endfunction()
