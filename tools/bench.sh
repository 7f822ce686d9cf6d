#!/usr/bin/env bash
# Benchmark (not a test): download speed against curl, peak memory, and the
# time the current path adds to starting the launcher; with --line-rate,
# Renewer's whole run against curl at a real line rate, and the steps after
# the last byte. Prints the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh -DRENEWER_TEST_TOOLS=ON >/dev/null
# The line-rate mode's step times come from a build that marks them.
cmake -S . -B build/win-i686-times -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
      -DRENEWER_PHASE_TIMES=ON >/dev/null
cmake --build build/win-i686-times -j"$(nproc)" --target Renewer Installer >/dev/null
exec python3 tools/bench.py "$@"
