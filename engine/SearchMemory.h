#pragma once
// How the process's allocator serves a search.
//
// The walking workers make the records of a search (paths, queue entries)
// and the search thread frees or keeps them. With one allocator arena per
// thread, every worker's arena keeps the holes its freed records leave, and
// the peak memory of a large search grows by a third or more. Two arenas for
// the whole process keep that in check at no measurable cost in speed.
// Call once at the start of the program, before any thread is made.
namespace ferrow {

void useFewAllocatorArenas();

} // namespace ferrow
