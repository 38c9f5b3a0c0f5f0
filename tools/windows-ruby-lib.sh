#!/usr/bin/env bash
# Lays out the Windows Ruby's library beside the Windows engine, as in a player's download
# (src/base/shipped_layout.h): the standard library in DEST/lib/ruby, its compiled parts
# (extensions, encodings, rbconfig.rb) in DEST/lib/ruby/native.
#   tools/windows-ruby-lib.sh RUBY_PREFIX DEST
set -euo pipefail
prefix=$1 dest=$2
src=$prefix/lib/ruby/3.1.0
[[ -d $src/x64-mingw32 ]] || { echo "no Windows Ruby library in $prefix" >&2; exit 1; }
rm -rf "$dest/lib/ruby"
mkdir -p "$dest/lib/ruby/native"
tar -C "$src" -cf - --exclude=./x64-mingw32 . | tar -C "$dest/lib/ruby" -xf -
tar -C "$src/x64-mingw32" -cf - . | tar -C "$dest/lib/ruby/native" -xf -
