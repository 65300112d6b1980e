#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every test and prints ctest's summary line.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh || exit 1
./scripts/build.sh || exit 1
log=$(mktemp)
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600) 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
echo
grep -E 'tests passed|tests failed' "$log" | tail -n 1
rm -f "$log"
exit "$rc"
