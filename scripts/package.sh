#!/usr/bin/env bash
# Makes the release, with the project's version (CMakeLists.txt), into dist/: the Debian package
# ledra_<version>_amd64.deb, the Windows installer Ledra-<version>-Setup.exe and SHA256SUMS for both.
#   scripts/package.sh
# The programs come from the build trees build/ and build-windows/ (the test command's, when there;
# only the program is built). The Debian package must pass lintian without errors and its desktop
# entry and AppStream file their validators, or nothing is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$SECONDS

# The Windows build, NSIS and the validators come with the test set-up.
scripts/setup.sh --test

options=()
[[ -f build/CMakeCache.txt ]] || options=(-DLEDRA_BUILD_TESTS=OFF -DLEDRA_BUILD_BENCH=OFF)
LEDRA_TARGETS=Ledra_Standalone scripts/build.sh build "${options[@]}"
LEDRA_TARGETS=Ledra_Standalone scripts/build-windows.sh build-windows >/dev/null

project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$1/CMakeCache.txt"; }
version=$(project_version build)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package: no project version in build/ ($version)" >&2; exit 1; }
[[ $(project_version build-windows) == "$version" ]] || { echo "package: build-windows/ has another version" >&2; exit 1; }

program=build/src/Ledra_artefacts/Release/Standalone/ledra
exe=build-windows/src/Ledra_artefacts/Release/Standalone/ledra.exe
ico=build-windows/src/Ledra_artefacts/JuceLibraryCode/icon.ico
icons=build/resources/icon
for f in "$program" "$exe" "$ico" "$icons/ledra.svg"; do
  [[ -s $f ]] || { echo "package: $f is missing" >&2; exit 1; }
done

# Everything in the packages is dated by the last commit, so the same
# checkout packs the same bytes.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
release_date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)
maintainer="The Ledra developers <dev@ledra.invalid>"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dist=$root/dist
mkdir -p "$dist"
deb=ledra_${version}_amd64.deb
setup=Ledra-${version}-Setup.exe

# --- The Debian package -------------------------------------------------------------------------
pkg=$work/ledra
install -d "$pkg/DEBIAN"
install -D -m 755 "$program" "$pkg/usr/bin/ledra"
# Shipped stripped, as Debian's policy asks; the crash report names our functions from the full
# symbol table, which goes where debuggers look for it too: the detached file named by the build ID.
build_id=$(readelf -n "$program" | awk '/Build ID:/ { print $3; exit }')
[[ $build_id =~ ^[0-9a-f]{4,}$ ]] || { echo "package: the program has no build ID" >&2; exit 1; }
install -d "$pkg/usr/lib/debug/.build-id/${build_id:0:2}"
objcopy --only-keep-debug "$program" "$pkg/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
chmod 644 "$pkg/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$pkg/usr/bin/ledra"
install -D -m 644 packaging/linux/ledra.desktop "$pkg/usr/share/applications/ledra.desktop"
install -d "$pkg/usr/share/metainfo"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$release_date/" packaging/linux/ledra.metainfo.xml.in \
  >"$pkg/usr/share/metainfo/org.ledra.ledra.metainfo.xml"
for png in "$icons"/ledra-*.png; do
  size=${png##*/ledra-}
  size=${size%.png}
  install -D -m 644 "$png" "$pkg/usr/share/icons/hicolor/${size}x${size}/apps/ledra.png"
done
install -D -m 644 "$icons/ledra.svg" "$pkg/usr/share/icons/hicolor/scalable/apps/ledra.svg"
install -d "$pkg/usr/share/man/man1" "$pkg/usr/share/doc/ledra"
gzip -9n <packaging/linux/ledra.1 >"$pkg/usr/share/man/man1/ledra.1.gz"
{
  echo "ledra ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$pkg/usr/share/doc/ledra/changelog.gz"
{
  cat packaging/linux/copyright
  echo
  echo "License: OFL-1.1"
  tr -d '\r' <resources/fonts/OFL-inter.txt | sed -n '/^SIL OPEN FONT LICENSE/,$p' |
    sed -e 's/[[:space:]]*$//' -e 's/^/ /' -e 's/^ $/ ./'
} >"$pkg/usr/share/doc/ledra/copyright"

# Libraries: those the program links, as dpkg-shlibdeps finds them, and those
# it loads while running, from the shlibs entries of the packages that have
# them: X11 (JUCE's window system) as needed, libjack (JACK MIDI and audio,
# only when a server runs) as recommended.
install -d "$work/src/debian"
printf 'Source: ledra\n\nPackage: ledra\nArchitecture: amd64\n' >"$work/src/debian/control"
linked=$(cd "$work/src" && dpkg-shlibdeps -O -e"$pkg/usr/bin/ledra" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') || {
  cat "$work/shlibdeps.log" >&2
  exit 1
}
[[ -n $linked ]] || { echo "package: dpkg-shlibdeps found no libraries" >&2; exit 1; }
loaded_by_name() { # soname... -> dependencies from the shlibs files of the packages that hold them
  local soname path owner name number entry
  for soname in "$@"; do
    path=$(ldconfig -p | awk -v so="$soname" '$1 == so && /x86-64/ { print $NF; exit }')
    [[ -n $path ]] || { echo "package: $soname is not installed here" >&2; return 1; }
    owner=$(dpkg-query -S "$(readlink -f "$path")" | head -n1 | cut -d: -f1-2)
    name=${soname%%.so.*}
    number=${soname##*.so.}
    entry=$(awk -v n="$name" -v v="$number" '$1 == n && $2 == v { $1 = ""; $2 = ""; sub(/^  /, ""); print; exit }' \
      "/var/lib/dpkg/info/$owner.shlibs" "/var/lib/dpkg/info/${owner%%:*}.shlibs" 2>/dev/null)
    [[ -n $entry ]] || { echo "package: no shlibs entry for $soname in $owner" >&2; return 1; }
    printf '%s\n' "$entry"
  done | paste -sd, | sed 's/,/, /g'
}
x11=$(loaded_by_name libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrandr.so.2 libXrender.so.1)
jack=$(loaded_by_name libjack.so.0)

installed_size=$(du -k -s --apparent-size "$pkg/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@MAINTAINER@/$maintainer/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    -e "s/@DEPENDS@/$linked, $x11/" -e "s/@RECOMMENDS@/$jack/" packaging/linux/control.in >"$pkg/DEBIAN/control"
(cd "$pkg" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
chmod 644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"
find "$pkg" -type d -exec chmod 755 {} +
find "$pkg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

desktop-file-validate "$pkg/usr/share/applications/ledra.desktop"
appstreamcli validate --no-net "$pkg/usr/share/metainfo/org.ledra.ledra.metainfo.xml" >"$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log" >&2
  echo "package: the AppStream file is not valid" >&2
  exit 1
}
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$work/$deb" >/dev/null
lintian --fail-on error --display-level '>=warning' "$work/$deb" >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  echo "package: lintian found errors in $deb" >&2
  exit 1
}
[[ -s $work/lintian.log ]] && cat "$work/lintian.log"

# --- The Windows installer ----------------------------------------------------------------------
makensis -V2 -DVERSION="$version" -DEXE="$root/$exe" -DICON="$root/$ico" -DLICENSE="$root/LICENSE" \
  -DOUTFILE="$work/$setup" packaging/windows/ledra.nsi >"$work/makensis.log" 2>&1 || {
  cat "$work/makensis.log" >&2
  echo "package: makensis failed" >&2
  exit 1
}

mv "$work/$deb" "$work/$setup" "$dist/"
(cd "$dist" && sha256sum "$deb" "$setup" >SHA256SUMS)
echo "package: in $((SECONDS - start)) s:"
(cd "$dist" && ls -l "$deb" "$setup" SHA256SUMS)
