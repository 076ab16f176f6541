#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one from its seed corpus.
#   scripts/fuzz.sh [seconds-per-target] [Target...]   default 30 s and every target
#   scripts/fuzz.sh --self-check                       the script must fail on a planted fault
# Any finding fails the run with a non-zero exit: a crash, undefined behaviour, a leak, an input
# that runs longer than 10 s, memory over libFuzzer's limit. Each target's final statistics are
# printed. Findings are written to build/fuzz/findings/; the seed corpus in fuzz/corpus/ is never
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."

# Undefined behaviour halts the target (the fuzz preset also builds with
# -fno-sanitize-recover=undefined), with the stack that led to it.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
per_input_timeout=10

# The planted faults and what the log of each must show.
planted_kinds=(ub leak timeout crash)
declare -A planted_sign=(
  [ub]='runtime error: signed integer overflow'
  [leak]='ERROR: LeakSanitizer: detected memory leaks'
  [timeout]='ERROR: libFuzzer: timeout'
  [crash]='ERROR: AddressSanitizer: heap-buffer-overflow'
)

if [ "${1:-}" = "--self-check" ]; then
  bash scripts/install-deps.sh
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target fuzz_PlantedFault
  status=0
  for kind in "${planted_kinds[@]}"; do
    if LIRNATO_PLANTED_FAULT=$kind bash "$0" 60 PlantedFault >/dev/null 2>&1; then
      echo "fuzz: self-check: the planted $kind passed the run" >&2
      status=1
    elif ! grep -qF "${planted_sign[$kind]}" build/fuzz/PlantedFault.log; then
      echo "fuzz: self-check: the planted $kind failed the run without its report" >&2
      tail -n 20 build/fuzz/PlantedFault.log >&2
      status=1
    else
      echo "fuzz: self-check: the planted $kind fails the run"
    fi
  done
  exit $status
fi

seconds=${1:-30}
shift || true

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=()
if [ $# -eq 0 ]; then
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] && targets+=("$target")
  done
else
  for name in "$@"; do
    for target in build/fuzz/fuzz/fuzz_"$name" build/fuzz/fuzz/planted/fuzz_"$name"; do
      [ -x "$target" ] && targets+=("$target") && break
    done
  done
  if [ ${#targets[@]} -ne $# ]; then
    echo "fuzz: no such target among: $*" >&2
    exit 2
  fi
fi

mkdir -p build/fuzz/findings
status=0
for target in "${targets[@]}"; do
  name=${target##*/fuzz_}
  work=build/fuzz/corpus/$name
  log=build/fuzz/$name.log
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  found=0
  "$target" -max_total_time="$seconds" -timeout="$per_input_timeout" -print_final_stats=1 \
    -artifact_prefix=build/fuzz/findings/"$name"- "$work" "${seeds[@]}" >"$log" 2>&1 || found=1
  # A report that did not end the run (a library built without the halting flags) counts too.
  if grep -qE 'runtime error:|==[0-9]+==ERROR:|^SUMMARY: ' "$log"; then
    found=1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$log" | sed 's/^/    /' || true
  if [ $found -ne 0 ]; then
    echo "fuzz: $name found a fault; see $log" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
