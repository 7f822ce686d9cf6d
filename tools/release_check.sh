#!/usr/bin/env bash
# Checks that the release is reproducible: builds it with tools/release.sh
# --unsigned (no key is at hand here, and the release cases stamp their own)
# from two clean clones of HEAD, in different folders, one after the other
# and with another time zone and umask, and compares the zips byte for byte;
# then checks the zip's listing. Leaves the first clone's dist/ in
# build/release-check/a/dist for the end-to-end cases.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse HEAD)
check=build/release-check
rm -rf "$check"
mkdir -p "$check"
clones=("$check/a" "$check/second/clone/b")
for clone in "${clones[@]}"; do
  git clone -q --no-hardlinks . "$clone"
  git -C "$clone" checkout -q --detach "$commit"
done
echo "release check: building $commit in ${clones[0]}"
"${clones[0]}/tools/release.sh" --unsigned >/dev/null
echo "release check: building $commit in ${clones[1]}"
(umask 077 && TZ=Asia/Shanghai "${clones[1]}/tools/release.sh" --unsigned >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "${clones[0]}/build/release-i686/CMakeCache.txt")
zip_a="${clones[0]}/dist/renewer-$version.zip"
zip_b="${clones[1]}/dist/renewer-$version.zip"
if ! cmp "$zip_a" "$zip_b" || ! cmp "${clones[0]}/dist/SHA256SUMS" "${clones[1]}/dist/SHA256SUMS"; then
  echo "release check FAILED: two builds of $commit differ" >&2
  exit 1
fi

# The listing: names in this order, modes, and the commit's time (zip times
# are local-free and have two-second steps).
python3 - "$zip_a" "$(git log -1 --format=%ct "$commit")" <<'PY'
import sys, time, zipfile
archive, epoch = sys.argv[1], int(sys.argv[2])
wanted = [("README.txt", 0o644), ("LICENSE.txt", 0o644), ("game/Renewer.exe", 0o755),
          ("game/Bin/Installer.exe", 0o755), ("publisher/RenewerPublish.exe", 0o755)]
when = time.gmtime(max(epoch, 315532800))[:6]
when = when[:5] + (when[5] // 2 * 2,)
got = [(i.filename, (i.external_attr >> 16) & 0o7777) for i in zipfile.ZipFile(archive).infolist()]
times = {i.date_time for i in zipfile.ZipFile(archive).infolist()}
if got != wanted or times != {when}:
    sys.exit("release check FAILED: the zip lists %r with times %r; wanted %r at %r" % (got, times, wanted, when))
PY
(cd "${clones[0]}/dist" && sha256sum -c --quiet SHA256SUMS)
echo "release check: both builds give $(cut -d ' ' -f 1 "${clones[0]}/dist/SHA256SUMS")"
