#!/usr/bin/env bash
# Each source folder includes only its own headers and those of the folders
# below it; the link lines in src/CMakeLists.txt say the same. app/ holds two
# layers: the data module, session, login and command registry (below the
# subsystems) and the main window (above them).
set -u
src="$(cd "$(dirname "$0")/../src" && pwd)" || exit 1
core='app/(MainDM|Session|Login|Commands)\.h'
declare -A allowed=(
  [store]='store/'
  [common]='common/'
  [toolkit]='(toolkit|common|store)/'
  [reference]="((reference|toolkit|common|store)/|$core)"
  [piecework]="((piecework|reference|toolkit|common|store)/|$core)"
  [payroll]="((payroll|toolkit|common|store)/|$core)"
  [operators]="((operators|toolkit|common|store)/|$core)"
  [maintenance]="((maintenance|toolkit|common|store)/|$core)"
)
status=0
check() {  # file, pattern of what it may include
  local bad
  bad=$(grep -oE '^#include "[a-z]+/[A-Za-z]+\.h"' "$1" | sed 's/#include "//; s/"$//' | grep -vE "^($2)" | tr '\n' ' ' || true)
  if [ -n "$bad" ]; then
    echo "${1#$src/} includes against the layering: $bad"
    status=1
  fi
}
for dir in "${!allowed[@]}"; do
  for f in "$src/$dir"/*.cpp "$src/$dir"/*.h; do check "$f" "${allowed[$dir]}"; done
done
for f in "$src"/app/{MainDM,Session,Login,Commands}.{cpp,h}; do check "$f" "($core|(toolkit|common|store)/)"; done
exit $status
