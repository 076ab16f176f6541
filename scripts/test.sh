#!/usr/bin/env bash
# Builds and runs the whole test suite on a fresh Debian machine.
#   scripts/test.sh          the optimised build with warnings as errors (preset ci)
#   scripts/test.sh asan     the same suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/test.sh tsan     the same suite under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-ci}

bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
