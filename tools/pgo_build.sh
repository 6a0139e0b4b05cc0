#!/bin/sh
# A Release build guided by a profile of the programs at work: the programs are built to record
# where they spend their time, run on the golden cases (tools/pgo_train.py), and everything is
# built again with what they recorded. The profile is kept in BUILD/pgo-profile and taken again
# by later builds; a source changed since only loses the profile's help there (delete the folder
# to train afresh). Usage: tools/pgo_build.sh BUILD JOBS [TARGET] -- CMAKE-ARGS...
set -eu
build=$1 jobs=$2
shift 2
target=
if [ "${1:-}" != "--" ]; then target=$1; shift; fi
[ "${1:-}" = "--" ] && shift
profile=$build/pgo-profile
if [ ! -f "$profile/.trained" ]; then
    rm -rf "$profile"
    cmake -S . -B "$build" "$@" -DVANTOR_PGO=generate
    cmake --build "$build" -j "$jobs" --target generator selector menu
    python3 tools/pgo_train.py "$build/bin"
    touch "$profile/.trained"
fi
cmake -S . -B "$build" "$@" -DVANTOR_PGO=use
if [ -n "$target" ]; then
    cmake --build "$build" -j "$jobs" --target "$target"
else
    cmake --build "$build" -j "$jobs"
fi
