#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all the tests:
#   1. the program, its tests and benchmarks (GCC, Release), and the Windows
#      program and its tests (MinGW-w64); the release packages made from
#      both (scripts/package.sh);
#   2. the tests, with the Debian package installed, started and purged; the
#      JACK tests again on PipeWire's JACK;
#   3. the tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
#      with the libFuzzer targets each running for a bounded time (clang);
#   4. the threaded tests under ThreadSanitizer (clang);
#   5. the Windows tests under Wine, with the installer's install, upgrade
#      and uninstall.
# The tests run under an Xvfb display this script starts itself. A stage
# that finds no tests fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh --test

# Each stage says when it starts, so a slow one shows in CI's log.
stage() { echo; echo "=== $* === ($((SECONDS / 60)) min $((SECONDS % 60)) s in)"; }
packages=-DLEDRA_PACKAGE_DIR=$root/dist

stage "build"
scripts/build.sh build -DLEDRA_BUILD_TESTS=ON -DLEDRA_BUILD_BENCH=ON "$packages"

stage "Windows build (MinGW-w64, Release)"
scripts/build-windows.sh build-windows -DLEDRA_BUILD_TESTS=ON "$packages"

stage "release packages"
scripts/package.sh

stage "tests"
(cd build && "$root/scripts/with-display.sh" ctest --output-on-failure --no-tests=error --parallel 2 --timeout 300)

stage "tests on PipeWire's JACK"
# The JACK MIDI tests, the program on JACK (also as the Launchpad X and Pro
# MK3), the Ardour runs and the Pro Tools model's (HUI's ping is a note-on
# with velocity 0, which PipeWire passes on as a note-off), each with a
# PipeWire and WirePlumber of its own, through PipeWire's libjack. (The audio
# end to end stays on jackd2: a PipeWire without devices has no audio ports
# for JUCE to open.)
(cd build && LEDRA_JACK_KIND=pipewire LD_LIBRARY_PATH='/usr/${LIB}/pipewire-0.3/jack'"${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  "$root/scripts/with-display.sh" ctest --output-on-failure --parallel 2 --timeout 600 --no-tests=error \
  -R '^(jack\.JackMidi\.|program\.(on_jack|launchpad_family)$|daw\.ledra_with_ardour\.|daw\.ledra_with_hosts\.protools$)')

stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
CC=clang-14 CXX=clang++-14 scripts/build.sh build-asan \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
  -DLEDRA_SANITIZE=address -DLEDRA_FUZZ=ON -DLEDRA_BUILD_BENCH=OFF

stage "tests and fuzzers under AddressSanitizer + UndefinedBehaviorSanitizer"
# libX11 is preloaded so its lifetime allocations resolve to it for the
# leak suppressions (JUCE would unload it before the leak check).
(cd build-asan && \
  LD_PRELOAD=libX11.so.6 \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0 \
  "$root/scripts/with-display.sh" ctest --output-on-failure --no-tests=error --parallel 2 --timeout 600)

stage "ThreadSanitizer build"
CC=clang-14 CXX=clang++-14 LEDRA_TARGETS=ledra_tests scripts/build.sh build-tsan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEDRA_SANITIZE=thread -DLEDRA_BUILD_BENCH=OFF

stage "threaded tests under ThreadSanitizer"
(cd build-tsan && \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp \
  "$root/scripts/with-display.sh" ctest --output-on-failure --parallel 2 --timeout 600 --no-tests=error -R Threaded)

stage "Windows tests under Wine"
(cd build-windows && \
  "$root/scripts/with-display.sh" "$root/scripts/with-wine.sh" ctest --output-on-failure --no-tests=error --parallel 2 --timeout 300)

stage "all tests passed"
