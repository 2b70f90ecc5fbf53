#!/usr/bin/env bash
# Cross-builds the Windows x64 program with MinGW-w64, after the test set-up:
#   scripts/build-windows.sh [build-dir] [cmake options...]   (default build-windows; tests off)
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
dsc_name() { # source package -> the .dsc that apt-get source would fetch
  apt-get source --print-uris "$1" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2; exit }'
}
png_dsc=$(dsc_name libpng1.6)
jpeg_dsc=$(dsc_name libjpeg-turbo)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gcc_version=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)
[[ -n $png_dsc && -n $jpeg_dsc && -n $gtest_version && -n $gcc_version ]] || {
  echo "build-windows: cannot tell the versions of the target libraries' sources" >&2
  exit 1
}
recipe=r1-$(sha256sum "$toolchain" | cut -c1-8)
versions="$png_dsc $jpeg_dsc googletest_$gtest_version gcc_$gcc_version $recipe"
key=$(echo "$versions" | sha256sum | cut -c1-16)
cache=${LEDRA_MINGW_CACHE:-$HOME/.cache/ledra-mingw}
prefix=$cache/$key

exec 9>/tmp/ledra-build.lock
flock 9

build_libraries() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  local out=$work/prefix
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX="$out" -Wno-dev)
  echo "build-windows: building the target libraries into $prefix"
  (cd "$work" && apt-get source -qq "${png_dsc%%_*}" "${jpeg_dsc%%_*}" >/dev/null 2>&1) || {
    echo "build-windows: apt-get source failed (is there a deb-src entry? scripts/setup.sh --test adds one)" >&2
    return 1
  }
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

if [[ ! -f $prefix/.complete ]]; then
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
           -DJUCE_DIR="$(dirname "$juce_config")" -DGTest_DIR="$prefix/lib/cmake/GTest" -DCMAKE_BUILD_TYPE=Release
           -DLEDRA_BUILD_TESTS=OFF -DLEDRA_BUILD_BENCH=OFF "$@")
mkdir -p "$dir"
if [[ ! -f $dir/CMakeCache.txt || "${configure[*]}" != "$(cat "$dir/configured-with" 2>/dev/null)" ]]; then
  rm -f "$dir/configured-with"
  "${configure[@]}" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    echo "build-windows: configuring $dir failed" >&2
    exit 1
  }
  echo "${configure[*]}" >"$dir/configured-with"
fi
flock -u 9
exec 9>&-

scripts/build.sh "$dir"
echo "build-windows: $dir/src/Ledra_artefacts/Release/Standalone/ledra.exe"
