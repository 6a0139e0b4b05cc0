#!/bin/sh
# Installs from Debian the peer engines the benchmarks compare the generator with, where missing:
# GNU m4, Jinja2, AutoGen, Mustache (node), and tmux for the run on a real terminal.
set -e
need=""
command -v m4 >/dev/null 2>&1 || need="$need m4"
python3 -c 'import jinja2' >/dev/null 2>&1 || need="$need python3-jinja2"
command -v autogen >/dev/null 2>&1 || need="$need autogen"
if ! command -v node >/dev/null 2>&1 || ! node -e "try { require('mustache') } catch (e) { require('/usr/share/nodejs/mustache') }" >/dev/null 2>&1; then
  need="$need nodejs node-mustache"
fi
command -v tmux >/dev/null 2>&1 || need="$need tmux"
[ -x /usr/bin/time ] || need="$need time"
[ -z "$need" ] && exit 0
echo "installing:$need"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086
$sudo apt-get install -y --no-install-recommends $need || { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends $need; }
