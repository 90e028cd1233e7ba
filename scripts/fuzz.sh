#!/usr/bin/env bash
# Fuzzes the readers of files, command lines and PLC frames by hand with libFuzzer (clang from Debian): builds
# the fuzz targets in build/fuzz and runs each for the given seconds (default 120) from its seed corpus. New
# inputs go to build/fuzz/corpus; crashes to build/fuzz/crashes. Not part of the test command, which only
# replays the seed corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVI_SANITIZE=ON \
  -DDORVI_FUZZ=ON -DDORVI_BUILD_TESTS=OFF
# Every target has its seed corpus in fuzz/corpus/<name>.
targets=()
for d in fuzz/corpus/*/; do
  targets+=("$(basename "$d")")
done
cmake --build build/fuzz -j "${JOBS:-3}" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
mkdir -p build/fuzz/crashes
# The targets make their folders in a temporary folder of this run, removed at its end: a run that ends on a
# finding cannot remove its own.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp"
# A finding ends only its own target's run: every target is fuzzed, and those with findings are named at the end.
failed=()
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  if ! build/fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 \
    -artifact_prefix="build/fuzz/crashes/$t-" "build/fuzz/corpus/$t" "fuzz/corpus/$t"; then
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]} (inputs in build/fuzz/crashes)" >&2
  exit 1
fi
echo "fuzz.sh: ${#targets[@]} targets fuzzed for ${seconds} s each, no findings"
