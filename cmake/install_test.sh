#!/bin/sh
# cmake --install of a build folder into a temporary prefix: every file in its
# place, each manual page renders without a warning and shows the version its
# program prints, and the installed programs start (--version, --help), with
# the song still behind tuneplay; the desktop entries with their icons and
# cellwave's screensaver description.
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

# The desktop's menu entries: each passes desktop-file-validate without a
# word, starts its program (versemill and tuneplay in a terminal), and its
# icon is a sound 128 x 128 PNG in the hicolor theme. cellwave's screensaver
# description is there for the daemon's settings.
for program in cellwave versemill tuneplay; do
  entry=$prefix/share/applications/$program.desktop
  icon=$prefix/share/icons/hicolor/128x128/apps/$program.png
  if [ ! -f "$entry" ]; then
    fail "share/applications/$program.desktop is not installed"
    continue
  fi
  if ! said=$(desktop-file-validate "$entry" 2>&1) || [ -n "$said" ]; then
    fail "desktop-file-validate $program.desktop: ${said:-failed}"
  fi
  terminal=true
  [ $program = cellwave ] && terminal=false
  for line in "Exec=$program" "Icon=$program" "Terminal=$terminal"; do
    grep -qx "$line" "$entry" || fail "$program.desktop has no line $line"
  done
  python3 -B - "$icon" <<'EOF' || fail "share/icons/hicolor/128x128/apps/$program.png is no sound 128 x 128 PNG"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
at, chunks, idat = 8, [], b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    assert struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(kind + body)
    chunks.append(kind)
    idat += body if kind == b"IDAT" else b""
    at += 12 + length
assert chunks[0] == b"IHDR" and chunks[-1] == b"IEND"
assert struct.unpack(">IIBB", data[16:26]) == (128, 128, 8, 2)
rows = zlib.decompress(idat)
assert len(rows) == 128 * (1 + 3 * 128)
pixels = {rows[y * 385 + 1 + 3 * x:y * 385 + 4 + 3 * x] for y in range(128) for x in range(128)}
assert len(pixels) > 1  # a picture, not one colour
EOF
done
python3 -B - "$prefix/share/xscreensaver/config/cellwave.xml" <<'EOF' ||
import sys, xml.etree.ElementTree as tree
hack = tree.parse(sys.argv[1]).getroot()
assert hack.tag == "screensaver" and hack.get("name") == "cellwave"
assert hack.find("command").get("arg") == "--root"
assert len(hack.find("_description").text.split()) > 10
EOF
  fail "share/xscreensaver/config/cellwave.xml is no hack description for cellwave"

[ $status -eq 0 ] && echo "installed and started from $prefix"
exit $status
