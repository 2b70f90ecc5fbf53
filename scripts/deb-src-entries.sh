#!/usr/bin/env bash
# Prints deb-src entries (deb822) for the Debian archive entries this machine's apt already uses:
#   scripts/deb-src-entries.sh [file-to-leave-out]
# Same addresses (mirror, proxy, snapshot), suites, components and keyrings as the "deb" entries whose
# Release files say Origin: Debian, with the source type. Prints nothing when apt knows no such entry
# yet (no "apt-get update" since the entries were added), and fails when it cannot read them.
set -euo pipefail

leave_out=${1:-}

# apt's own reading of its configuration: which entry (file:line, or file:paragraph for deb822 files)
# gives each index, and the origin its Release file names.
targets=$(apt-get indextargets --format '$(TARGET_OF)|$(ORIGIN)|$(SOURCESENTRY)') || {
  echo "deb-src-entries: apt-get indextargets failed" >&2
  exit 1
}

entries=$(awk -F'|' -v skip="$leave_out" '
  $1 == "deb" && $2 == "Debian" {
    n = split($3, part, ":"); file = substr($3, 1, length($3) - length(part[n]) - 1)
    if (file != skip) print file "|" part[n]
  }' <<<"$targets" | sort -t'|' -k1,1 -k2,2n -u)

# The fields of a deb822 paragraph that say nothing about source packages, or would turn it off.
deb822_from_paragraph() { # file number
  grep -v '^#' "$1" | awk -v want="$2" '
    BEGIN { RS = ""; FS = "\n" }
    NR == want {
      keep = 1
      for (i = 1; i <= NF; i++) {
        line = $i
        if (line ~ /^[ \t]/) { if (keep) print line; continue }
        name = tolower(line); sub(/:.*/, "", name)
        keep = (name != "types" && name != "enabled" && name != "architectures" && name != "languages" && name != "targets")
        if (name == "types") print "Types: deb-src"
        else if (keep) print line
      }
      exit
    }'
}

# A one-line entry "deb [options] uri suite components..." as a deb822 paragraph.
deb822_from_line() { # file number
  sed -n "$2p" "$1" | sed 's/#.*//' | awk '
    {
      rest = $0
      sub(/^[ \t]*deb[ \t]+/, "", rest)
      options = ""
      if (rest ~ /^\[/) {
        options = substr(rest, 2, index(rest, "]") - 2)
        rest = substr(rest, index(rest, "]") + 1)
      }
      n = split(rest, word, /[ \t]+/)
      k = 0
      for (i = 1; i <= n; i++) if (word[i] != "") field[++k] = word[i]
      if (k < 2) exit 1
      print "Types: deb-src"
      print "URIs: " field[1]
      print "Suites: " field[2]
      if (k > 2) { line = "Components:"; for (i = 3; i <= k; i++) line = line " " field[i]; print line }
      m = split(options, option, /[ \t]+/)
      for (i = 1; i <= m; i++) {
        if (option[i] == "" || index(option[i], "=") == 0) continue
        name = substr(option[i], 1, index(option[i], "=") - 1)
        value = substr(option[i], index(option[i], "=") + 1)
        if (name ~ /^(arch|lang|target)([+-])?$/) continue
        gsub(/,/, " ", value)
        print name ": " value
      }
    }'
}

first=1
while IFS='|' read -r file number; do
  [[ -n $file ]] || continue
  [[ -r $file ]] || { echo "deb-src-entries: cannot read $file" >&2; exit 1; }
  case $file in
    *.sources) paragraph=$(deb822_from_paragraph "$file" "$number") ;;
    *) paragraph=$(deb822_from_line "$file" "$number") ;;
  esac
  [[ -n $paragraph ]] || { echo "deb-src-entries: cannot read entry $number of $file" >&2; exit 1; }
  ((first)) || echo
  first=0
  echo "# from $file"
  echo "$paragraph"
done <<<"$entries"
