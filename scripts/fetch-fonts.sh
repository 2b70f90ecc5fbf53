#!/usr/bin/env bash
# Fetches the open fonts the program embeds (SIL Open Font License) from the
# npm registry at pinned versions, checks each archive against its published
# integrity hash, and puts the TTF files and their licence into resources/fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=resources/fonts
mkdir -p "$dest"

fetch() { # package version integrity "src=dst ..."
  local pkg=$1 ver=$2 integrity=$3 files=$4 need=0
  for pair in $files; do [[ -s "$dest/${pair#*=}" ]] || need=1; done
  [[ -s "$dest/OFL-${pkg##*/}.txt" ]] || need=1
  ((need)) || return 0
  local tmp
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent "$pkg@$ver" >/dev/null)
  local tgz=("$tmp"/*.tgz)
  local got="sha512-$(openssl dgst -sha512 -binary "${tgz[0]}" | base64 -w0)"
  if [[ "$got" != "$integrity" ]]; then
    echo "fetch-fonts: integrity mismatch for $pkg@$ver" >&2
    rm -rf "$tmp"
    exit 1
  fi
  tar -xzf "${tgz[0]}" -C "$tmp"
  for pair in $files; do
    cp "$(find "$tmp/package" -name "${pair%%=*}" | head -n1)" "$dest/${pair#*=}"
  done
  cp "$tmp/package/LICENSE_FONT" "$dest/OFL-${pkg##*/}.txt"
  rm -rf "$tmp"
}

fetch @expo-google-fonts/inter 0.4.2 \
  'sha512-syfiImMaDmq7cFi0of+waE2M4uSCyd16zgyWxdPOY7fN2VBmSLKEzkfbZgeOjJq61kSqPBNNtXjggiQiSD6gMQ==' \
  "Inter_400Regular.ttf=Inter-Regular.ttf Inter_500Medium.ttf=Inter-Medium.ttf Inter_600SemiBold.ttf=Inter-SemiBold.ttf"
fetch @expo-google-fonts/dm-mono 0.4.2 \
  'sha512-loMaZOkQRs1r7yt4rN39zcr9e0J+smwnSx929yuODkuiPfsY4PaW18C9SEZ0BvXfcBKoRhatGoIBl8V2MOYVPQ==' \
  "DMMono_300Light.ttf=DMMono-Light.ttf DMMono_400Regular.ttf=DMMono-Regular.ttf"
