#!/usr/bin/env bash
# Builds the program and runs it against the embedded market simulator.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
# Only the program itself (and the simulator it embeds), not the tests or the benchmarks.
cmake --build --preset release --target lirnato

if [ -x build/release/lirnato ]; then
  exec build/release/lirnato --demo "$@"
fi
echo "run: the program itself is not built yet; what exists was built and can be tested with" >&2
echo "     scripts/test.sh" >&2
