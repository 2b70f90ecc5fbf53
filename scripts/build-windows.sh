#!/usr/bin/env bash
# Cross-builds the Windows x64 program with MinGW-w64, after the test set-up:
#   scripts/build-windows.sh [build-dir] [cmake options...]   (default build-windows; a new tree: tests off)
# The result is <build-dir>/src/Ledra_artefacts/Release/Standalone/ledra.exe.
# libpng and libjpeg-turbo (from Debian's sources) and GoogleTest are built
# for the target once, into a cache keyed by their versions.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

dir=${1:-build-windows}
shift || true

scripts/setup.sh --test

toolchain=$root/cmake/mingw-w64-x86_64.cmake

# The cache key: every source version that goes into the libraries, the
# compiler's, and this recipe's (bump r<n> when the steps below change).
# Source versions are taken newest first, as apt knows them; a mirror or
# proxy may not carry the newest one's files (a security archive's, say),
# so libraries built already from an older one are used, and otherwise the
# newest that can be fetched is.
newest_first() { # Debian versions on stdin
  local versions=() v i j
  mapfile -t versions
  for ((i = 1; i < ${#versions[@]}; i++)); do
    v=${versions[i]}
    for ((j = i - 1; j >= 0; j--)); do
      dpkg --compare-versions "${versions[j]}" lt "$v" || break
      versions[j + 1]=${versions[j]}
    done
    versions[j + 1]=$v
  done
  if ((${#versions[@]})); then printf '%s\n' "${versions[@]}"; fi
}
source_versions() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | newest_first; }
dsc_name() { echo "$1_${2#*:}.dsc"; } # source package, version -> the .dsc apt-get source fetches
mapfile -t png_versions < <(source_versions libpng1.6)
mapfile -t jpeg_versions < <(source_versions libjpeg-turbo)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gcc_version=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)
[[ ${#png_versions[@]} -gt 0 && ${#jpeg_versions[@]} -gt 0 && -n $gtest_version && -n $gcc_version ]] || {
  echo "build-windows: cannot tell the versions of the target libraries' sources" >&2
  exit 1
}
recipe=r1-$(sha256sum "$toolchain" | cut -c1-8)
cache=${LEDRA_MINGW_CACHE:-$HOME/.cache/ledra-mingw}
versions_of() { echo "$(dsc_name libpng1.6 "$1") $(dsc_name libjpeg-turbo "$2") googletest_$gtest_version gcc_$gcc_version $recipe"; }
prefix_of() { echo "$cache/$(versions_of "$1" "$2" | sha256sum | cut -c1-16)"; }
prefix=
for png_version in "${png_versions[@]}"; do
  for jpeg_version in "${jpeg_versions[@]}"; do
    if [[ -f $(prefix_of "$png_version" "$jpeg_version")/.complete ]]; then
      prefix=$(prefix_of "$png_version" "$jpeg_version")
      break 2
    fi
  done
done

exec 9>/tmp/ledra-build.lock
flock 9

build_libraries() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  local out=$work/prefix
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX="$out" -Wno-dev)
  fetch() { # source package, versions newest first -> the version fetched
    local package=$1 version
    shift
    for version in "$@"; do
      if (cd "$work" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
        echo "$version"
        return 0
      fi
      echo "build-windows: cannot fetch the sources of $package $version" >&2
    done
    echo "build-windows: apt-get source failed (is there a deb-src entry? scripts/setup.sh --test adds one)" >&2
    return 1
  }
  png_version=$(fetch libpng1.6 "${png_versions[@]}") || return 1
  jpeg_version=$(fetch libjpeg-turbo "${jpeg_versions[@]}") || return 1
  versions=$(versions_of "$png_version" "$jpeg_version")
  prefix=$(prefix_of "$png_version" "$jpeg_version")
  echo "build-windows: building the target libraries ($versions) into $prefix"
  local png_src jpeg_src
  png_src=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
  jpeg_src=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
  [[ -d $png_src && -d $jpeg_src ]] || { echo "build-windows: unpacked sources not found" >&2; return 1; }

  {
    cmake -S "$png_src" -B "$work/png" "${common[@]}" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
    cmake --build "$work/png"
    cmake --install "$work/png"
    # No SIMD: it would need nasm, and the program decodes no JPEG on a hot path.
    cmake -S "$jpeg_src" -B "$work/jpeg" "${common[@]}" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    cmake --build "$work/jpeg"
    cmake --install "$work/jpeg"
    cmake -S /usr/src/googletest -B "$work/gtest" "${common[@]}" -DBUILD_SHARED_LIBS=OFF
    cmake --build "$work/gtest"
    cmake --install "$work/gtest"
  } >"$work/build.log" 2>&1 || {
    tail -n 40 "$work/build.log" >&2
    echo "build-windows: building the target libraries failed" >&2
    return 1
  }

  # JUCE includes jpeglib.h with JPEG_INTERNALS defined, which needs the
  # private header that Debian's libjpeg also installs.
  cp "$jpeg_src/jpegint.h" "$out/include/"
  # jconfig.h leaves out "typedef unsigned char boolean" once windows.h has
  # declared it; JUCE includes jpeglib.h inside a namespace of its own, where
  # that global one is not enough. Repeating the same typedef is valid C++.
  sed -i 's|^#ifndef __RPCNDR_H__ .*|#if !defined(__RPCNDR_H__) \|\| defined(__cplusplus)|' "$out/include/jconfig.h"
  grep -q 'defined(__cplusplus)' "$out/include/jconfig.h" || {
    echo "build-windows: jconfig.h is not as expected" >&2
    return 1
  }

  echo "$versions" >"$out/versions"
  mkdir -p "$cache"
  rm -rf "$prefix"
  mv "$out" "$prefix"
  touch "$prefix/.complete"
}

if [[ -z $prefix ]]; then
  start=$SECONDS
  build_libraries
  echo "build-windows: target libraries built in $((SECONDS - start)) s"
fi

# A build tree is configured when new or when its options change (each
# configure makes the embedded resources anew, and so a relink); one made
# against another cache entry starts afresh, which ccache keeps cheap.
if [[ -f $dir/CMakeCache.txt ]] && ! grep -qx "LEDRA_MINGW_PREFIX:PATH=$prefix" "$dir/CMakeCache.txt"; then
  rm -f "$dir/CMakeCache.txt"
fi
# Debian's JUCE package (CMake files and the host's juceaide) lives in the
# host's multiarch folder, where a cross-build does not look; GoogleTest is
# named too, so the host's is never taken by mistake.
juce_config=$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$' | head -n1)
[[ -n $juce_config ]] || { echo "build-windows: JUCE's CMake package not found" >&2; exit 1; }
configure=(cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLEDRA_MINGW_PREFIX:PATH="$prefix"
           -DJUCE_DIR="$(dirname "$juce_config")" -DGTest_DIR="$prefix/lib/cmake/GTest" -DCMAKE_BUILD_TYPE=Release)
# The options given are applied when they differ from the tree's last ones; a
# tree given none keeps its own (tests off in a new one), so building the
# program alone in the test command's tree does not turn its tests off.
record=$dir/configured-with
mkdir -p "$dir"
[[ -f $dir/CMakeCache.txt && -f $dir/build.ninja ]] || rm -f "$record"
fresh=()
[[ -f $record ]] || fresh=(-DLEDRA_BUILD_TESTS=OFF -DLEDRA_BUILD_BENCH=OFF)
if [[ ! -f $record || "${configure[*]}" != "$(sed -n 1p "$record")" ]] ||
  { (($#)) && [[ "$*" != "$(sed -n 2p "$record")" ]]; }; then
  rm -f "$record"
  "${configure[@]}" "${fresh[@]}" "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    echo "build-windows: configuring $dir failed" >&2
    exit 1
  }
  printf '%s\n%s\n' "${configure[*]}" "$*" >"$record"
fi
flock -u 9
exec 9>&-

scripts/build.sh "$dir"
echo "build-windows: $dir/src/Ledra_artefacts/Release/Standalone/ledra.exe"
