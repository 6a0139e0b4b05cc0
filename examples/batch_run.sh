#!/bin/sh
# One batch generation of the example project, for `make run` when there is no terminal.
#
# Usage: sh examples/batch_run.sh BIN_DIR [OUTPUT_DIR]
#
# Runs BIN_DIR/generator headless with no key script (a batch run: every ASKFOR takes its
# default) on the example project's ALL.TPL and its three screens, in a fresh working directory,
# then prints every file the run wrote and the generator's messages. When OUTPUT_DIR is given
# (it is created when missing) the files are copied there; everything else is removed.
#
# Exit status: 0 when the generator ended with 77 (no messages) or with 66 and only warnings in
# its message file; 1 when it reported a fatal error, ended with any other code, or could not run.

set -u

fail() {
    echo "batch_run: $*" >&2
    exit 1
}

if [ $# -lt 1 ] || [ $# -gt 2 ]; then fail "usage: sh examples/batch_run.sh BIN_DIR [OUTPUT_DIR]"; fi
BIN=$(cd "$1" 2>/dev/null && pwd) || fail "no directory $1"
GENERATOR="$BIN/generator"
[ -x "$GENERATOR" ] || fail "$GENERATOR is missing or not executable (build first: make)"
PROJECT=$(cd "$(dirname "$0")/project" && pwd) || fail "the example project is missing next to $0"

TMP=$(mktemp -d "${TMPDIR:-/tmp}/vantor-batch.XXXXXX") || fail "cannot make a temporary directory"
trap 'rm -rf "$TMP"' EXIT
trap 'exit 1' HUP INT TERM

# The run writes into a fresh directory, so that what is shown is what it wrote; OUTPUT_DIR gets
# a copy afterwards.
KEEP=
if [ $# -eq 2 ]; then
    mkdir -p "$2" || fail "cannot create $2"
    KEEP=$(cd "$2" && pwd)
fi
OUT="$TMP/out"
[ ${#OUT} -le 80 ] || fail "the temporary directory $TMP is too long for the interface file (set TMPDIR)"
# The interface file holds directories of at most 80 characters: run on a short copy of the
# project so that the depth of the checkout does not matter.
mkdir "$OUT" "$TMP/work" "$TMP/prj" || fail "cannot fill $TMP"
cp "$PROJECT"/* "$TMP/prj/" 2>/dev/null
[ -f "$TMP/prj/ALL.TPL" ] || fail "cannot copy the example project from $PROJECT"

# VNTRC.GIF as the selector writes it: 42 lines ended by CR LF, empty screen slots included.
{
    printf 'VNTRC.GIF\r\n%s\r\nENTRY.C\r\n%s\r\nALL.TPL\r\n%s\r\n' "$OUT" "$TMP/prj" "$TMP/prj"
    printf '%s\r\n' CUSTOMER ORDERS ORDLINE
    i=4
    while [ $i -le 36 ]; do
        printf '\r\n'
        i=$((i + 1))
    done
} > "$TMP/work/VNTRC.GIF"

(
    unset VANTOR_KEYS VANTOR_SCREEN_LOG VANTOR_SCREEN_LOG_ATTRS
    VANTOR_CONSOLE=headless
    export VANTOR_CONSOLE
    cd "$TMP/work" && exec "$GENERATOR" /bin/sh "$TMP/work/" </dev/null >"$TMP/stdout" 2>"$TMP/stderr"
)
CODE=$?

# Text files of the system are DOS text in code page 437 ending with a Ctrl-Z: show them as
# this terminal expects them.
if printf 'x' | iconv -f CP437 -t UTF-8 >/dev/null 2>&1; then ICONV=1; else ICONV=0; fi
show() {
    if [ $ICONV -eq 1 ]; then
        tr -d '\r\032' < "$1" | iconv -f CP437 -t UTF-8
    else
        tr -d '\r\032' < "$1"
    fi
}

echo "Vantor batch generation of the example project (ALL.TPL on CUSTOMER, ORDERS, ORDLINE)"
echo "generator exit code: $CODE"
FOUND=0
for f in "$OUT"/*; do
    [ -f "$f" ] || continue
    FOUND=1
    echo
    echo "==== $(basename "$f") ($(wc -c < "$f" | tr -d ' ') bytes) ===="
    show "$f"
done
[ $FOUND -eq 1 ] || echo "(no output files were written)"

MESSAGES="$TMP/work/qde\$\$\$\$\$.tmp"
FATAL=0
echo
if [ -f "$MESSAGES" ] && [ -n "$(tr -d '\r\n\032' < "$MESSAGES")" ]; then
    echo "==== Messages (qde\$\$\$\$\$.tmp) ===="
    show "$MESSAGES"
    if grep -q -e '^< Fatal error' -e '^< FATAL ERROR' "$MESSAGES"; then FATAL=1; fi
else
    echo "No messages."
fi
if [ -n "$KEEP" ] && [ $FOUND -eq 1 ]; then
    cp "$OUT"/* "$KEEP"/ || fail "cannot copy the output files to $KEEP"
    echo "The output files are in $KEEP"
fi

case $CODE in
77) exit 0 ;;
66) [ $FATAL -eq 0 ] && exit 0
    echo "batch_run: the generation stopped with a fatal error" >&2
    exit 1 ;;
*)  if [ -s "$TMP/stderr" ]; then cat "$TMP/stderr" >&2; fi
    echo "batch_run: the generator ended with exit code $CODE" >&2
    exit 1 ;;
esac
