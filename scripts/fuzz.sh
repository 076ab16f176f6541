#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one from its seed corpus.
#   scripts/fuzz.sh [seconds-per-target]     default 30; CI runs a short pass
# Findings are written to build/fuzz/findings/; the seed corpus in fuzz/corpus/ is never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build/fuzz/findings
status=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=0 \
      -artifact_prefix=build/fuzz/findings/"$name"- \
      "$work" "fuzz/corpus/$name" >build/fuzz/"$name".log 2>&1; then
    echo "fuzz: $name found a fault; see build/fuzz/$name.log" >&2
    tail -n 40 build/fuzz/"$name".log >&2
    status=1
  fi
done
exit $status
