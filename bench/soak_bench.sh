#!/bin/bash
# The soak walk through the real program, for any seed and length:
#   bench/soak_bench.sh BUILD_DIR [SEED] [ACTIONS]
# A failing walk prints its seed and the actions that lead to the failure.
set -euo pipefail
build=${1:?build directory}
seed=${2:-1}
actions=${3:-50000}
export QT_QPA_PLATFORM=offscreen FERROW_SOAK_SEED=$seed FERROW_SOAK_ACTIONS=$actions
start=$(date +%s)
"$build/tests/test_journey" --gtest_filter='SoakTest.SoakBenchWalk'
echo "seed $seed: $actions actions in $(( $(date +%s) - start )) s"
