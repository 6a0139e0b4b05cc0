#!/bin/sh
# make run: on a terminal, start the chain on the example project; without one, run one batch
# generation of the example and show what it wrote.
BUILD=${1:-build}
BIN="$BUILD/bin"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$BIN/vantor" ]; then
  echo "make run: $BIN/vantor is missing; the build did not finish." >&2
  exit 1
fi
if [ -t 0 ] && [ -t 1 ]; then
  exec "$BIN/vantor" "$ROOT/examples/project"
fi
exec sh "$ROOT/examples/batch_run.sh" "$BIN"
