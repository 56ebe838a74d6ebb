#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks too) and
# runs every test headless; first it checks the layout of the lines the latest
# change touched. The test build is a checking build: warnings are errors,
# and every test runs under AddressSanitizer and UndefinedBehaviorSanitizer,
# so a memory error, a leak or undefined behaviour fails the test that meets
# it. One build and one run of the suite do both, which keeps CI short.
# Benchmarks are built, never run here.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/owner.sh"
bash "$here/scripts/setup.sh" --test
as_owner bash "$here/scripts/check_format.sh"
as_owner bash "$here/scripts/build.sh" -DQH_BUILD_TESTS=ON -DQH_WERROR=ON -DQH_SANITIZE=ON
cd "${BUILD_DIR:-$here/build}"
as_owner env QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j2
