#!/usr/bin/env bash
# The release, in one command, on a fresh Debian 12 machine: installs what is
# missing, builds the shipped configuration (32-bit, Release, no test tools)
# in a fresh build folder, and writes dist/renewer-VERSION.zip and
# dist/SHA256SUMS. Options (see tools/release.py):
#   --public-key PUBLIC.pem          stamp the key into game/Renewer.exe (repeat for more keys)
#   --product ID                     stamp the product beside the key
#   --unsigned                       no key: a Renewer.exe that runs whatever record it is served
#   --sign CERT.pem KEY.pem          Authenticode-sign all three programs after stamping
#   --sign-pkcs12 FILE.p12 [--pass-file FILE]
#   --timestamp-url URL              RFC 3161 time stamp for the signatures (off by default)
# Two runs on the same commit give the same bytes; with the same keys, too.
set -euo pipefail
cd "$(dirname "$0")/.."

keyed=no
unsigned=no
for argument in "$@"; do
  case "$argument" in
    -h|--help) exec python3 tools/release.py --help ;;
    --public-key) keyed=yes ;;
    --unsigned) unsigned=yes ;;
  esac
done
# Before anything is installed or built: an unsigned Renewer.exe runs
# whatever anyone on a player's path names, so it is never made by accident.
if [ "$keyed" = no ] && [ "$unsigned" = no ]; then
  echo "release: no --public-key given: the release's Renewer.exe would accept unsigned records, and anyone" \
       "between a player and your server could make it run their program. Make a key pair" \
       "(RenewerPublish keygen) and give --public-key PUBLIC.pem, or --unsigned for a release without a key" >&2
  exit 1
fi

tools/install-deps.sh

# The zip's times come from the commit, so the release names the commit it
# is: tracked files that differ from it would make a release no one can
# build again. Outside a git checkout, SOURCE_DATE_EPOCH must say the time.
if git rev-parse --verify -q HEAD >/dev/null 2>&1; then
  if ! git diff --quiet HEAD --; then
    echo "release: the working tree differs from its commit; commit or stash the changes first" >&2
    exit 1
  fi
  : "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct)}"
elif [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "release: not a git checkout; set SOURCE_DATE_EPOCH to the source's time in seconds" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH

build=build/release-i686
rm -rf "$build"
log=build/release-i686.log
mkdir -p build
if ! { cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
             -DRENEWER_TEST_TOOLS=OFF -DRENEWER_PUBLIC_KEY_PEM= &&
       cmake --build "$build" -j"$(nproc)"; } >"$log" 2>&1; then
  tail -n 30 "$log"
  echo "release: the build failed (full log: $log)" >&2
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# Stamping runs the release's own RenewerPublish.exe under Wine, in a prefix
# of its own that is stopped afterwards.
export WINEPREFIX="$PWD/build/release-wine"
trap 'if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi' EXIT
python3 tools/release.py --programs "$build" --version "$version" --out dist "$@"
