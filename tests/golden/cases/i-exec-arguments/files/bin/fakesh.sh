#!/bin/sh
printf '%s:' "$#" >> "$(dirname "$0")/../out/args.txt"
for a in "$@"; do printf '[%s]' "$a" >> "$(dirname "$0")/../out/args.txt"; done
echo >> "$(dirname "$0")/../out/args.txt"
