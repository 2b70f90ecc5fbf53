#!/usr/bin/env bash
# scripts/deb-src-entries.sh on an apt configuration of its own (APT_CONFIG): a one-line entry with
# options, a deb822 entry with an inline key, through a mirror and a proxy, and another archive.
# The source entries repeat the Debian ones (address, suite, components, keyring), leave out the other
# archive and the file given, and apt reads them back as source entries of the same addresses.
#   tests/packaging/deb_src_entries.sh scripts/deb-src-entries.sh
set -euo pipefail
script=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

etc=$work/etc
lists=$work/lists
mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d" "$etc/preferences.d" "$lists"
cat >"$work/apt.conf" <<EOF
Dir::Etc "$etc/";
Dir::Etc::sourcelist "$etc/sources.list";
Dir::Etc::sourceparts "$etc/sources.list.d";
Dir::Etc::parts "$etc/apt.conf.d";
Dir::Etc::preferencesparts "$etc/preferences.d";
Dir::State::lists "$lists/";
EOF
export APT_CONFIG=$work/apt.conf

cat >"$etc/sources.list" <<'EOF'
# the machine's mirror, with options
deb [arch=amd64 signed-by=/usr/share/keyrings/mirror.gpg] http://mirror.example.net/debian bookworm main contrib # a comment
deb http://other.example.org/repo stable main
EOF
cat >"$etc/sources.list.d/debian.sources" <<'EOF'
# through a caching proxy, the key inline
Types: deb
URIs: http://proxy.example.net:3142/debian
Suites: bookworm-updates
Components: main
Architectures: amd64
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBFyUH0sBEAC
 -----END PGP PUBLIC KEY BLOCK-----
EOF
cat >"$etc/sources.list.d/ledra-deb-src.sources" <<'EOF'
Types: deb
URIs: http://old.example.net/debian
Suites: bookworm
Components: main
EOF

# What "apt-get update" leaves: Release files (their Origin tells Debian's
# archive from others) and the package indices.
release() { # list-file-stem origin
  printf 'Origin: %s\nSuite: stable\nCodename: bookworm\nComponents: main contrib\nArchitectures: amd64\n' "$2" >"$lists/$1_Release"
}
release mirror.example.net_debian_dists_bookworm Debian
release proxy.example.net:3142_debian_dists_bookworm-updates Debian
release other.example.org_repo_dists_stable Other
release old.example.net_debian_dists_bookworm Debian
for stem in mirror.example.net_debian_dists_bookworm_main proxy.example.net:3142_debian_dists_bookworm-updates_main \
  other.example.org_repo_dists_stable_main old.example.net_debian_dists_bookworm_main; do
  : >"$lists/${stem}_binary-amd64_Packages"
done

entries=$("$script" "$etc/sources.list.d/ledra-deb-src.sources")

expected="# from $etc/sources.list
Types: deb-src
URIs: http://mirror.example.net/debian
Suites: bookworm
Components: main contrib
signed-by: /usr/share/keyrings/mirror.gpg

# from $etc/sources.list.d/debian.sources
Types: deb-src
URIs: http://proxy.example.net:3142/debian
Suites: bookworm-updates
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBFyUH0sBEAC
 -----END PGP PUBLIC KEY BLOCK-----"
[[ $entries == "$expected" ]] || fail "entries differ:
$(diff <(echo "$expected") <(echo "$entries"))"

# apt takes them as source entries of those addresses (it lists an entry's
# indices once they are there).
rm "$etc/sources.list" "$etc/sources.list.d"/*
echo "$entries" >"$etc/sources.list.d/ledra-deb-src.sources"
: >"$lists/mirror.example.net_debian_dists_bookworm_main_source_Sources"
: >"$lists/mirror.example.net_debian_dists_bookworm_contrib_source_Sources"
: >"$lists/proxy.example.net:3142_debian_dists_bookworm-updates_main_source_Sources"
read_back=$(apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' | sort -u)
[[ $read_back == "deb-src http://mirror.example.net/debian/ bookworm contrib
deb-src http://mirror.example.net/debian/ bookworm main
deb-src http://proxy.example.net:3142/debian/ bookworm-updates main" ]] || fail "apt reads them back as: $read_back"

# No Debian entry known yet (no update since): nothing, and no failure.
rm "$lists"/*
[[ -z $("$script") ]] || fail "entries without Release files"
echo "deb-src entries ok"
