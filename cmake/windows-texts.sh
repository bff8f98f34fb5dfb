#!/bin/sh
# The texts of the Windows ZIP, made in the current directory with CR LF
# line ends: windows-texts.sh SOURCE_DIR MANUAL_PAGE GROFF
#   kelvrn-manual.txt  the manual page as plain ASCII text
#   README.txt         the README
#   LICENSE.txt        the licence
#   NEWS.txt           the changes of each version
set -eu
source_dir=$1
manual_page=$2
groff=$3
# Overstruck bullets ("+", backspace, "o") keep their last character.
"$groff" -man -Tascii -P-c -P-b -P-u "$manual_page" | sed 's/.\x08//g; s/$/\r/' >kelvrn-manual.txt
sed 's/$/\r/' "$source_dir/README.md" >README.txt
sed 's/$/\r/' "$source_dir/LICENSE" >LICENSE.txt
sed 's/$/\r/' "$source_dir/NEWS" >NEWS.txt
