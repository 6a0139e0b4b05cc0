#!/bin/sh
# make run: on a terminal, start the chain on a copy of the example project (the source tree is
# never written to); without one, run one batch generation of the example and show what it wrote.
BUILD=${1:-build}
BIN="$BUILD/bin"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$BIN/vantor" ]; then
  echo "make run: $BIN/vantor is missing; the build did not finish." >&2
  exit 1
fi
if [ -t 0 ] && [ -t 1 ]; then
  STATE=${XDG_STATE_HOME:-$HOME/.local/state}
  PROJECT=${VANTOR_EXAMPLE_DIR:-$STATE/vantor/example}
  if [ ! -d "$PROJECT" ]; then
    mkdir -p "$PROJECT" && cp -R "$ROOT/examples/project/." "$PROJECT/" || exit 1
    echo "make run: the example project was copied to $PROJECT"
  fi
  "$BIN/vantor" "$PROJECT"
  status=$?
  echo "make run: the example project and what you generated are in $PROJECT"
  exit $status
fi
exec sh "$ROOT/examples/batch_run.sh" "$BIN"
