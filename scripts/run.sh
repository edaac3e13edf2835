#!/usr/bin/env bash
# Sets up, builds and starts mtrfee. The database build/program/qmvDemo.db
# is created on the first start. Only the program is built here (with the
# templates and the user guide it opens), not the tests and benchmarks:
# scripts/build.sh and scripts/test.sh build everything.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The same build folder and settings as scripts/build.sh; configured here
# only when it is not yet (a configured one reconfigures itself as needed).
if [ ! -f build/CMakeCache.txt ]; then
  werror=OFF
  if [ "${CI:-}" = true ]; then werror=ON; fi
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMTRFEE_WERROR=$werror >/dev/null
fi
cmake --build build --target mtrfee
exec build/program/mtrfee "$@"
