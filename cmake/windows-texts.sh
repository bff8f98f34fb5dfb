#!/bin/sh
# The texts of the Windows ZIP, made in the current directory with CR LF
# line ends: windows-texts.sh SOURCE_DIR GROFF
#   kelvrn-manual.txt  the manual page as plain ASCII text
#   README.txt         the README
set -eu
source_dir=$1
groff=$2
# Overstruck bullets ("+", backspace, "o") keep their last character.
"$groff" -man -Tascii -P-c -P-b -P-u "$source_dir/docs/kelvrn.1" | sed 's/.\x08//g; s/$/\r/' >kelvrn-manual.txt
sed 's/$/\r/' "$source_dir/README.md" >README.txt
