#!/usr/bin/env bash
# Builds the Debian package from a release build (the programs only), has lintian find no error
# or warning in it, unpacks it into a scratch root and runs the installed zeva-cli: --version, and
# one analysis of a track made here.
set -euo pipefail
cd "$(dirname "$0")/.."

# Warnings are errors in the release build too (but for GCC 12's false -Wrestrict inside
# std::string when optimising: see CMakeLists.txt).
cmake --preset package -DZEVA_WERROR=ON >/dev/null
cmake --build --preset package
# The package preset builds in build/app, where scripts/run.sh builds the programs too.
version_number=$(sed -n 's/^project(ZEVA VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -f build/app/zeva_*.deb
(cd build/app && cpack -G DEB >/dev/null)
deb=$(ls build/app/zeva_"$version_number"_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
dpkg-deb --field "$deb" Depends | grep -q qt6-translations-l10n ||
    { echo "package: it does not depend on Qt's translations" >&2; exit 1; }

# lintian as a distribution runs it on a package it takes (CI runs this script as root): every
# error and warning stops the script, the information is shown.
command -v lintian >/dev/null || { echo "package: lintian is not installed" >&2; exit 1; }
findings=$(lintian --allow-root --display-info --fail-on none "$deb")
[[ -z "$findings" ]] || echo "$findings"
if grep -q '^[EW]: ' <<<"$findings"; then
    echo "package: lintian finds errors or warnings in $deb:" >&2
    grep '^[EW]: ' <<<"$findings" >&2
    exit 1
fi
echo "package: lintian finds no error or warning"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/bin/ZEVA usr/bin/zeva-cli usr/share/applications/zeva.desktop \
         usr/share/icons/hicolor/scalable/apps/zeva.svg \
         usr/share/man/man1/ZEVA.1.gz usr/share/man/man1/zeva-cli.1.gz \
         usr/share/doc/zeva/README.md usr/share/doc/zeva/doc/zeva-cli.md \
         usr/share/doc/zeva/doc/images/window.png usr/share/doc/zeva/copyright \
         usr/share/doc/zeva/changelog.gz; do
    [[ -f "$root/$f" ]] || { echo "package: $f is missing" >&2; exit 1; }
done

cli="$root/usr/bin/zeva-cli"
version=$("$cli" --version)
expected="zeva-cli $(sed -n 's/^project(ZEVA VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[[ "$version" == "$expected" ]] || { echo "package: '$version', not '$expected'" >&2; exit 1; }
# A new version needs its entry at the top of packaging/changelog.
entry=$(gzip -dc "$root/usr/share/doc/zeva/changelog.gz" | sed -n 1p)
[[ "$entry" == "zeva (${expected#zeva-cli }) "* ]] ||
    { echo "package: the changelog's latest entry is '$entry', not version ${expected#zeva-cli }" >&2; exit 1; }

# One second of a 1 kHz tone at half scale, 16-bit stereo: the installed runner analyses it.
mkdir -p "$root/album"
python3 - "$root/album/01 Tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    v = [int(16384 * math.sin(2 * math.pi * 1000 * i / 44100)) for i in range(44100)]
    w.writeframes(b"".join(struct.pack("<hh", s, s) for s in v))
PY
"$cli" -q --csv "$root/out.csv" "$root/album" >/dev/null
grep -q "01 Tone.wav" "$root/out.csv" || { echo "package: the installed zeva-cli wrote no row" >&2; exit 1; }
echo "package: the installed zeva-cli says '$version' and analysed a track"
