#!/bin/sh
# Makes the music test fixtures with sox and oggenc into DIR (default: the build directory's
# "music-fixtures"), once: later calls find them there. Safe to call from tests running at
# the same time. Prints DIR.
set -eu
dir=${1:-${NIMBREL_BUILD_DIR:?set NIMBREL_BUILD_DIR or pass a directory}/music-fixtures}
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9
if [ ! -f "$dir/.complete-2" ]; then
  work=$(mktemp -d "$dir/.work.XXXXXX")
  # name channels rate length(sox) sound
  while read -r name channels rate length sound; do
    # Format options before -n: lengths counted in samples ("65536s") use this rate.
    sox -q -r "$rate" -c "$channels" -n -b 16 "$work/$name.wav" synth "$length" $sound vol 0.5
    oggenc -Q "$work/$name.wav" -o "$dir/$name.ogg"
  done <<LIST
mono44 1 44100 2 sine 440
stereo44 2 44100 2 sine 440
mono22 1 22050 2 sine 330
stereo22 2 22050 2 sine 330
quad44 4 44100 0.5 sine 440
short 2 44100 0.2 sine 440
exact4 2 44100 65536s sine 440
noise44 2 44100 3 pinknoise
LIST
  # Cut at 60 %: well past the headers, in the middle of the audio pages.
  size=$(stat -c %s "$dir/noise44.ogg")
  head -c $((size * 6 / 10)) "$dir/noise44.ogg" > "$dir/truncated.ogg"
  # Damaged in the middle: the decoder reports a hole there and goes on.
  cp "$dir/noise44.ogg" "$dir/holed.ogg"
  printf 'damaged damaged damaged' | dd of="$dir/holed.ogg" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
  : > "$dir/empty.ogg"
  printf 'This is plain text, not an Ogg Vorbis stream.\n' > "$dir/notvorbis.ogg"
  rm -rf "$work"
  touch "$dir/.complete-2"
fi
echo "$dir"
