#!/bin/sh
# --help and --version of every program: the text and exit status 0 on a
# pipe, exit status 1 when standard output cannot take it (/dev/full), so
# that a script sees the failure.
#   full_output_test.sh <bin folder>
set -u
bin=$1
status=0
for program in cellwave versemill tuneplay tunesmith; do
  for option in --help --version; do
    text=$("$bin/$program" "$option")
    code=$?
    [ $code -eq 0 ] && [ -n "$text" ] ||
      { echo "FAIL: $program $option on a pipe: status $code, ${#text} bytes"; status=1; }
    "$bin/$program" "$option" >/dev/full 2>/dev/null
    code=$?
    [ $code -eq 1 ] || { echo "FAIL: $program $option >/dev/full: status $code, not 1"; status=1; }
  done
done
[ $status -eq 0 ] && echo "all passed"
exit $status
