#!/bin/sh
# A Release build guided by a profile of the programs at work: the programs are built to record
# where they spend their time, run on the golden cases (tools/pgo_train.py), and everything is
# built again with what they recorded. The profile is kept in BUILD/pgo-profile and taken again
# by later builds until a source changes: a profile that no longer matches the code is refused
# by the compiler, so the training is done again. Usage: tools/pgo_build.sh BUILD JOBS [TARGET] --
# CMAKE-ARGS...
set -eu
build=$1 jobs=$2
shift 2
target=
if [ "${1:-}" != "--" ]; then target=$1; shift; fi
[ "${1:-}" = "--" ] && shift
profile=$build/pgo-profile
stamp=$profile/.trained
changed() {
    find . \( -path './build*' -o -path './.git' \) -prune -o \
        \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt \) -newer "$stamp" -print | head -n 1
}
if [ ! -f "$stamp" ] || [ -n "$(changed)" ]; then
    rm -rf "$profile"
    cmake -S . -B "$build" "$@" -DVANTOR_PGO=generate
    cmake --build "$build" -j "$jobs" --target generator selector menu
    python3 tools/pgo_train.py "$build/bin"
    touch "$stamp"
fi
cmake -S . -B "$build" "$@" -DVANTOR_PGO=use
if [ -n "$target" ]; then
    cmake --build "$build" -j "$jobs" --target "$target"
else
    cmake --build "$build" -j "$jobs"
fi
