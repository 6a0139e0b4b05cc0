#!/bin/sh
for a in "$@"; do printf "[%s]" "$a"; done >> "$(dirname "$0")/args.txt"
echo >> "$(dirname "$0")/args.txt"
