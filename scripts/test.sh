#!/usr/bin/env bash
# Sets up, builds and runs every test. The tests on PostgreSQL run on a
# server of the run's own in build/pg-test-server (scripts/pg-test-server.sh,
# started and stopped by CTest's fixture "pgserver"); it is stopped here too
# when the run is cut short. The machine's own clusters are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
scripts/setup.sh
scripts/build.sh
if [ -x scripts/test-services.sh ]; then
  scripts/test-services.sh
fi
scripts/pg-test-server.sh
trap '"$root/scripts/pg-test-server.sh" stop "$root/build/pg-test-server"' EXIT
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
