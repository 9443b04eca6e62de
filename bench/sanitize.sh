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
# Every finding stops the program that meets it, so a failed test names it;
# the script ends by counting the reports in the logs (build-*/sanitize-*.log)
# and exits non-zero when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?asan or tsan}
jobs=${2:-$(( $(nproc) / 2 ))}
export QT_QPA_PLATFORM=offscreen

configure() { # dir flags
    local dir=$1 flags=$2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="${flags%% *}" -DCMAKE_SHARED_LINKER_FLAGS="${flags%% *}" >/dev/null
}

tests_of() { # dir
    ninja -C "$1" -t targets all | grep -oE '^test_[a-z]+:' | tr -d : | sort -u
}

count() { # log pattern
    local n
    n=$(grep -cE "$2" "$1" || true)
    echo "$1: $n report(s)"
    [ "$n" -eq 0 ]
}

case $mode in
asan)
    dir=build-asan
    configure $dir '-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined'
    cmake --build $dir --parallel "$jobs" --target ferrow bench_fuzz_readers $(tests_of $dir)
    log=$dir/sanitize-asan.log
    export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    start=$(date +%s)
    (cd $dir && ctest -j"$jobs" --timeout 900 --output-on-failure) >"$log" 2>&1 || true
    echo "suite: $(( $(date +%s) - start )) s; $(grep -E 'tests passed|tests failed' "$log" | tail -1)"
    bash bench/soak_bench.sh $dir 11 "${3:-5000}" >>"$log" 2>&1 || true
    grep -E '^seed ' "$log" | tail -1 || true
    count "$log" 'runtime error|ERROR: AddressSanitizer'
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
    export TSAN_OPTIONS="halt_on_error=0 die_after_fork=0 report_signal_unsafe=0 history_size=4 second_deadlock_stack=1 suppressions=$PWD/bench/tsan/suppressions.txt"
    status=0
    for t in engine results baskets actions; do
        start=$(date +%s)
        (cd $dir && LD_PRELOAD=$PWD/libqt_sync_preload.so ./tests/test_$t --gtest_filter="${TSAN_GTEST_FILTER:-*}") \
            >>"$log" 2>&1 || status=1
        echo "test_$t: $(( $(date +%s) - start )) s, $(grep -c 'WARNING: ThreadSanitizer' "$log") report(s) so far"
    done
    [ $status -eq 0 ] || echo "a test program failed: see $log"
    count "$log" 'WARNING: ThreadSanitizer'
    ;;
*)
    echo "usage: bench/sanitize.sh asan|tsan [JOBS] [SOAK_ACTIONS]" >&2
    exit 2
    ;;
esac
