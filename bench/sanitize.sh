#!/usr/bin/env bash
# The suite under the sanitizers, by hand (not in CI: too slow for it).
#
#   bench/sanitize.sh asan [JOBS] [SOAK_ACTIONS]
#       AddressSanitizer and UndefinedBehaviorSanitizer in build-asan: every
#       test program, ferrow and the fuzz driver; then the whole suite and a
#       soak walk of SOAK_ACTIONS actions (default 5000, seed 11).
#   bench/sanitize.sh tsan [JOBS]
#       ThreadSanitizer in build-tsan: the engine, results, baskets and
#       actions test programs, run with bench/tsan/qt_sync_preload (which
#       tells the sanitizer about Qt's futex-based mutexes, wait conditions,
#       semaphores and event hand-overs; Debian's Qt is not built for it),
#       and bench/tsan/suppressions.txt; TSAN_GTEST_FILTER narrows the tests.
#
# Every finding stops the program that meets it, so a failed test names it.
# Each sanitized process (the job runners the tests start, as root or as
# another user, included) writes its reports to a file of its own in
# build-*/sanitizer-reports/ (open to every user); the script ends by counting
# them there and in the run's log (build-*/sanitize-*.log) and exits non-zero
# when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?asan or tsan}
jobs=${2:-$(( $(nproc) / 2 ))}
export QT_QPA_PLATFORM=offscreen

configure() { # dir flags
    local dir=$1 flags=$2 launcher=
    command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="${flags%% *}" -DCMAKE_SHARED_LINKER_FLAGS="${flags%% *}" >/dev/null
}

tests_of() { # dir
    ninja -C "$1" -t targets all | grep -oE '^test_[a-z]+:' | tr -d : | sort -u
}

reports_dir() { # dir: an empty folder every user may write to
    rm -rf "$1/sanitizer-reports"
    mkdir -p "$1/sanitizer-reports"
    chmod 1777 "$1/sanitizer-reports"
    echo "$PWD/$1/sanitizer-reports"
}

reports() { # pattern files...: how many reports they hold
    local pattern=$1
    shift
    cat "$@" 2>/dev/null | grep -cE "$pattern" || true
}

count() { # log reports-folder pattern
    local n
    n=$(reports "$3" "$1" "$2"/*)
    echo "$1 and $2: $n report(s)"
    [ "$n" -eq 0 ]
}

case $mode in
asan)
    dir=build-asan
    configure $dir '-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined'
    cmake --build $dir --parallel "$jobs" --target ferrow bench_fuzz_readers $(tests_of $dir)
    log=$dir/sanitize-asan.log
    out=$(reports_dir $dir)
    export ASAN_OPTIONS=detect_leaks=0:log_path=$out/asan UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$out/ubsan
    start=$(date +%s)
    (cd $dir && ctest -j"$jobs" --timeout 900 --output-on-failure) >"$log" 2>&1 || true
    echo "suite: $(( $(date +%s) - start )) s; $(grep -E 'tests passed|tests failed' "$log" | tail -1)"
    bash bench/soak_bench.sh $dir 11 "${3:-5000}" >>"$log" 2>&1 || true
    grep -E '^seed ' "$log" | tail -1 || true
    count "$log" "$out" 'runtime error|ERROR: AddressSanitizer'
    ;;
tsan)
    dir=build-tsan
    configure $dir '-fsanitize=thread -fno-omit-frame-pointer'
    cmake --build $dir --parallel "$jobs" --target test_engine test_results test_baskets test_actions \
        bench_action_job bench_search_bench
    preload=$dir/libqt_sync_preload.so
    g++ -std=c++20 -shared -fPIC -O1 bench/tsan/qt_sync_preload.cpp -o $preload \
        -Wl,--version-script=bench/tsan/qt_sync_preload.map $(pkg-config --cflags --libs Qt6Core) -ldl
    log=$dir/sanitize-tsan.log
    : >"$log"
    out=$(reports_dir $dir)
    options="halt_on_error=0 die_after_fork=0 report_signal_unsafe=0 history_size=4 second_deadlock_stack=1 suppressions=$PWD/bench/tsan/suppressions.txt"
    status=0
    for t in engine results baskets actions; do
        start=$(date +%s)
        # A sanitizer that found a race ends its process with 66: the test
        # program's own verdict is in the log.
        (cd $dir && TSAN_OPTIONS="$options log_path=$out/test_$t" LD_PRELOAD=$PWD/libqt_sync_preload.so \
            ./tests/test_$t --gtest_filter="${TSAN_GTEST_FILTER:-*}") >"$log.$t" 2>&1 || true
        cat "$log.$t" >>"$log"
        verdict=$(grep -E '^\[  (PASSED|FAILED)  \]' "$log.$t" | tail -1)
        case $verdict in *PASSED*) ;; *) status=1 ;; esac
        echo "test_$t: $(( $(date +%s) - start )) s, $(grep -oE '^\[==========\] [0-9]+ tests' "$log.$t" | tail -1 | grep -oE '[0-9]+ tests'), ${verdict:-no verdict}, $(reports 'WARNING: ThreadSanitizer' "$out"/test_$t.*) report(s)"
        rm -f "$log.$t"
    done
    [ $status -eq 0 ] || echo "a test failed: see $log"
    count "$log" "$out" 'WARNING: ThreadSanitizer'
    ;;
*)
    echo "usage: bench/sanitize.sh asan|tsan [JOBS] [SOAK_ACTIONS]" >&2
    exit 2
    ;;
esac
