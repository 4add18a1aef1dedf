#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer entry point for SECONDS (default 60), seeded with
# the real G-code corpus (../shared/corpus/gcode, when present) and the small seeds in fuzz/seeds/.
# Findings land in build/fuzz/crashes; the grown corpora in build/fuzz/corpus. Not part of ./test.sh.
#   tools/fuzz.sh [SECONDS] [TARGET...]     TARGET: reader compiler settings records (default: all)
# FUZZ_SEED=N makes a run repeatable: the same inputs in the same order (CI uses it, so a red run
# can be reproduced and a green one stays green).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(reader compiler settings records)

tools/install-deps.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-2}"

corpus_root=../shared/corpus/gcode
mkdir -p build/fuzz/crashes
status=0
for t in "${targets[@]}"; do
  work="build/fuzz/corpus/$t"
  mkdir -p "$work"
  seeds=("fuzz/seeds/$t")
  if [ "$t" = reader ] || [ "$t" = compiler ]; then
    [ -d "$corpus_root" ] && seeds+=("$corpus_root")
  fi
  echo "== fuzz_$t for ${seconds}s"
  # Inputs above 1 MB would only slow the search; the corpus's big files still seed the small ones.
  if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
       "build/fuzz/bin/fuzz_$t" "$work" "${seeds[@]}" \
       -max_total_time="$seconds" -max_len=1048576 -timeout=30 -rss_limit_mb=4096 \
       -artifact_prefix="build/fuzz/crashes/$t-" -print_final_stats=1 ${FUZZ_SEED:+-seed=$FUZZ_SEED} \
       2>&1 | tee "build/fuzz/$t.log" | grep -E '^(#[0-9]+ +(INITED|DONE)|stat::|==[0-9]+==ERROR|SUMMARY|artifact)'; then
    :
  fi
  if grep -q -E '==[0-9]+==ERROR|^SUMMARY|Test unit written' "build/fuzz/$t.log"; then
    echo "fuzz_$t found a fault: see build/fuzz/$t.log and build/fuzz/crashes/"
    status=1
  fi
  echo "corpus: $(find "$work" -type f | wc -l) files, $(du -sh "$work" | cut -f1)"
done
exit $status
