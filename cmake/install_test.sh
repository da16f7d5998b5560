#!/bin/sh
# cmake --install of a build folder into a temporary prefix: every file in its
# place, each manual page renders without a warning and shows the version its
# program prints, and the installed programs start (--version, --help), with
# the song still behind tuneplay.
#   install_test.sh <build folder> <source folder>
set -u
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

if ! cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1; then
  cat "$prefix/install.log"
  exit 1
fi

for program in cellwave versemill tuneplay tunesmith; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
cmp -s "$source/versemill/data/haiku.dat" "$prefix/share/versemill/haiku.dat" ||
  fail "share/versemill/haiku.dat is not the shipped word file"
cmp -s "$source/README.md" "$prefix/share/doc/dos_natives/README.md" ||
  fail "share/doc/dos_natives/README.md is not the README"
# Every link of an installed README to a file leads to an installed file.
links=0
for doc in $(find "$prefix/share/doc" -name '*.md'); do
  for link in $(grep -o '\]([^)]*)' "$doc" | sed 's/^](//; s/)$//; s/#.*//'); do
    case $link in *://* | '') continue ;; esac
    links=$((links + 1))
    [ -e "$(dirname "$doc")/$link" ] || fail "${doc#"$prefix"/} links to $link, which is not installed"
  done
done
[ $links -gt 0 ] || fail "no links found in the installed READMEs"

for page in man6/cellwave.6 man6/versemill.6 man6/tuneplay.6 man1/tunesmith.1; do
  file=$prefix/share/man/$page
  name=$(basename "$page" | cut -d. -f1)
  if [ ! -f "$file" ]; then
    fail "share/man/$page is not installed"
    continue
  fi
  text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$prefix/man.err")
  [ -s "$prefix/man.err" ] && fail "man -l $page: $(cat "$prefix/man.err")"
  echo "$text" | grep -q '^NAME' || fail "man -l $page shows no NAME section"
  echo "$text" | grep -q "^ *$name  *- " || fail "man -l $page does not name $name"
  version=$("$prefix/bin/$name" --version 2>/dev/null)
  echo "$text" | grep -qF "$version" || fail "man -l $page does not show \"$version\""
done

for program in cellwave versemill tuneplay tunesmith; do
  version=$("$prefix/bin/$program" --version)
  code=$?
  [ $code -eq 0 ] || fail "$program --version ended with $code"
  case $version in
    "$program "[0-9]*) ;;
    *) fail "$program --version printed \"$version\"" ;;
  esac
  help=$("$prefix/bin/$program" --help)
  code=$?
  [ $code -eq 0 ] || fail "$program --help ended with $code"
  case $help in
    "usage: $program"*) ;;
    *) fail "$program --help printed \"$help\"" ;;
  esac
done
case $("$prefix/bin/versemill" --help) in
  *"the current folder"*"$prefix/share/versemill"*) ;;
  *) fail "versemill --help does not name the folders it reads haiku.dat from" ;;
esac
"$prefix/bin/tunesmith" source "$prefix/bin/tuneplay" | grep -q '^title ' ||
  fail "the installed tuneplay has lost its song"

[ $status -eq 0 ] && echo "installed and started from $prefix"
exit $status
