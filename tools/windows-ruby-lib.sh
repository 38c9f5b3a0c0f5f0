#!/usr/bin/env bash
# Copies what the Windows engine needs of Ruby beside it:
#   tools/windows-ruby-lib.sh RUBY_PREFIX DEST
# Ruby's DLL finds its library relative to its own folder, in DEST/lib/ruby/3.1.0 (the standard
# library) and DEST/lib/ruby/3.1.0/x64-mingw32 (the compiled extensions, the encodings and
# rbconfig.rb). Left out: the tools for developing Ruby programs (rdoc, irb, bundler, mkmf) and
# rubygems, since the engine starts the interpreter with gems switched off.
set -euo pipefail
prefix=$1 dest=$2
src=$prefix/lib/ruby/3.1.0
[[ -d $src/x64-mingw32 ]] || { echo "no Windows Ruby library in $prefix" >&2; exit 1; }
rm -rf "$dest/lib/ruby"
mkdir -p "$dest/lib/ruby/3.1.0"
tar -C "$src" -cf - \
  --exclude='./rdoc' --exclude='./rdoc.rb' --exclude='./ri' \
  --exclude='./irb' --exclude='./irb.rb' --exclude='./reline' --exclude='./reline.rb' \
  --exclude='./bundler' --exclude='./bundler.rb' --exclude='./mkmf.rb' --exclude='./un.rb' \
  --exclude='./rubygems' --exclude='./rubygems.rb' --exclude='./x64-mingw32/*.a' . |
  tar -C "$dest/lib/ruby/3.1.0" -xf -
