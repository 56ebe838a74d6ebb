#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks too), and
# runs every test headless.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/owner.sh"
bash "$here/scripts/setup.sh" --test
as_owner bash "$here/scripts/build.sh" -DQH_BUILD_TESTS=ON
cd "${BUILD_DIR:-$here/build}"
as_owner env QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
