#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) and runs each for SECONDS
# (default 30), seeded with the kinds of track the tests build (WAVE, FLAC, the libsndfile
# containers); the container target checks the reader against a second decoding of the same
# bytes. The corpus grows in build/fuzz/corpus; a crash leaves its input in build/fuzz/ and fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"

missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=300 update -q
  $sudo apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=build/fuzz/tests/fuzz
mkdir -p build/fuzz/corpus/header build/fuzz/corpus/reader build/fuzz/corpus/chain build/fuzz/corpus/container \
  build/fuzz/corpus/rip
"$out/make_seeds" build/fuzz/corpus/header build/fuzz/corpus/reader build/fuzz/corpus/chain \
  build/fuzz/corpus/container

run() {
  local target=$1 corpus=$2
  if [ ! -x "$out/$target" ]; then
    echo "fuzzing: $out/$target was not built" >&2
    exit 1
  fi
  (cd build/fuzz && "../../$out/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "corpus/$corpus" 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done") || true
  # libFuzzer leaves crash-*, leak-*, timeout-* or oom-* files behind when it finds something.
  if compgen -G "build/fuzz/crash-*" >/dev/null || compgen -G "build/fuzz/timeout-*" >/dev/null ||
     compgen -G "build/fuzz/leak-*" >/dev/null || compgen -G "build/fuzz/oom-*" >/dev/null; then
    echo "fuzzing $target found a failing input:" >&2
    ls build/fuzz/crash-* build/fuzz/timeout-* build/fuzz/leak-* build/fuzz/oom-* 2>/dev/null >&2
    exit 1
  fi
}
run header_summary_fuzz header
run reader_fuzz reader
run track_chain_fuzz chain
run container_fuzz container
run rip_fuzz rip
