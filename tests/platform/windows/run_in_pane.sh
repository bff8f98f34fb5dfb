#!/bin/sh
# Runs a Windows test program in a tmux pane of 80 x 25 (or COLUMNS x 25)
# under wine, so that it has a console of its own:
#   run_in_pane.sh [-x COLUMNS] PROGRAM EMULATOR...
# The program's results go to an XML file; when a test fails, its failures
# and the pane as it was are printed. The exit status is the program's.
set -u
columns=80
if [ "$1" = -x ]; then
  columns=$2
  shift 2
fi
program=$1
shift
scratch=$(mktemp -d)
# The tmux server's socket, in a directory of its own short enough for a
# socket's name whatever TMPDIR is; tmux and the pane in the C.UTF-8 locale
# whatever the caller's is.
socket_parent=${TMPDIR:-/tmp}
[ "${#socket_parent}" -le 64 ] || socket_parent=/tmp
sockets=$(mktemp -d -p "$socket_parent")
tmux() { env -u TMUX LC_ALL=C.UTF-8 tmux -u -S "$sockets/socket" "$@"; }
trap 'tmux kill-server 2>/dev/null; rm -rf "$scratch" "$sockets"' EXIT INT TERM

quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
# The program is told the pane's width, to check its window against it.
command="env KELVRN_PANE_COLUMNS=$columns"
for word in "$@" "$program"; do command="$command $(quote "$word")"; done
# The XML file by a name relative to the pane's directory, which wine maps.
command="$command --gtest_output=xml:results.xml 2>$(quote "$scratch/errors")"
command="$command; echo \$? >$(quote "$scratch/status")"

tmux -f /dev/null new-session -d -x "$columns" -y 25 -c "$scratch" "$command; sleep 600"
waited=0
while [ ! -s "$scratch/status" ] && [ "$waited" -lt 1200 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
if [ ! -s "$scratch/status" ]; then
  echo "the program did not end within two minutes; the pane:"
  tmux capture-pane -p
  exit 1
fi
status=$(cat "$scratch/status")
if [ -f "$scratch/results.xml" ]; then
  # The counts of the whole run, from the first element.
  counts=$(sed -n 's/.*<testsuites tests="\([0-9]*\)" failures="\([0-9]*\)".*/\1 \2/p' \
    "$scratch/results.xml")
  set -- $counts
  echo "$(($1 - $2)) passed, $2 failed"
fi
if [ "$status" != 0 ]; then
  [ -f "$scratch/results.xml" ] && sed -n '/<failure /,/<\/failure>/p' "$scratch/results.xml"
  cat "$scratch/errors"
  echo "the pane:"
  tmux capture-pane -p
fi
exit "$status"
