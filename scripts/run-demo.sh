#!/usr/bin/env bash
# The main job: installs what is missing, builds, makes the demo data set and starts pylune on it.
# Everything the demo writes stays under demo/ in this checkout: its settings, its program folder and its data.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh

demo="$PWD/demo"
export PYLUNE_CONFIG_HOME="$demo/config"
export PYLUNE_PROGRAM_DIR="$demo/program"
mkdir -p "$PYLUNE_CONFIG_HOME" "$PYLUNE_PROGRAM_DIR"

# The office's data set, made once; delete demo/ to start afresh.
if [ ! -f "$demo/data/contact.db" ]; then
  ./build/tools/mkdataset "$demo/data" --program-dir "$PYLUNE_PROGRAM_DIR"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available, so pylune cannot open its window."
  echo "Run it under a virtual X server instead:  xvfb-run -a ./scripts/run-demo.sh"
  exit 1
fi
echo "Log in as DEM with the password demo."
[ $# -gt 0 ] || set -- DEM  # the default user of the login
exec ./build/src/pylune/pylune "$@"
