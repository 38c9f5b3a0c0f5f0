# Makes the example game's images and sounds (run from anywhere; needs ImageMagick, oggenc):
#   ruby examples/tools/make_assets.rb
# The files it writes are kept in examples/data, so the game needs none of these tools.
require 'tmpdir'

DATA = File.expand_path('../data', __dir__)

def run(*command)
  system(*command, exception: true)
end

# The sprite sheet, 64 x 64 (ImageMagick counts from the top left; the game from the bottom
# left): ship 32 x 32 at (0, 0), star 16 x 16 at (32, 0), spark 8 x 8 at (48, 0), rock
# 24 x 24 at (32, 32).
run('convert', '-size', '64x64', 'xc:none',
    '-fill', '#7fe0ff', '-stroke', '#ffffff', '-strokewidth', '1',
    '-draw', 'polygon 16,2 29,28 16,21 3,28',
    '-fill', '#ffd84a', '-stroke', '#fff3b0',
    '-draw', 'polygon 40,1 42,6 47,6 43,9 45,14 40,11 35,14 37,9 33,6 38,6',
    '-stroke', 'none', '-fill', '#ffffff', '-draw', 'circle 52,4 52,1',
    '-fill', '#9a8878', '-stroke', '#5a4c40', '-strokewidth', '2',
    '-draw', 'polygon 38,34 50,33 55,41 53,52 43,55 34,50 33,40',
    '-fill', '#7a6a5c', '-stroke', 'none', '-draw', 'circle 42,42 44,44',
    '-define', 'png:color-type=6', File.join(DATA, 'sheet.png'))

# A glyph sheet for Font.load: printable ASCII in cells of 10 x 16, 16 per row.
chars = (32..126).map(&:chr)
args = ['convert', '-size', '160x96', 'xc:none', '-font', 'DejaVu-Sans-Mono-Bold', '-pointsize', '13',
        '-fill', '#ffffff', '-stroke', 'none']
chars.each_with_index do |char, i|
  text = { '%' => '%%', '\\' => '\\\\' }.fetch(char, char)
  args += ['-annotate', "+#{(i % 16) * 10 + 1}+#{(i / 16) * 16 + 12}", text]
end
run(*args, '-define', 'png:color-type=6', File.join(DATA, 'font.png'))

# Sounds: 16-bit mono PCM made here, encoded with oggenc.
RATE = 22_050

def tone(seconds, volume)
  count = (seconds * RATE).round
  Array.new(count) do |i|
    t = i.fdiv(RATE)
    envelope = [i.fdiv(0.005 * RATE), 1.0].min * (1 - i.fdiv(count))**2
    (yield(t) * envelope * volume * 32_000).round
  end
end

def write_ogg(name, samples)
  Dir.mktmpdir do |dir|
    wav = File.join(dir, 'sound.wav')
    data = samples.pack('s<*')
    header = ['RIFF', 36 + data.bytesize, 'WAVE', 'fmt ', 16, 1, 1, RATE, RATE * 2, 2, 16, 'data', data.bytesize]
    File.binwrite(wav, header.pack('a4Va4a4VvvVVvva4V') + data)
    run('oggenc', '-Q', '-q', '4', wav, '-o', File.join(DATA, name))
  end
end

# Catching a star: a bright 1568 Hz ping (no note of the music comes near it).
write_ogg('pickup.ogg', tone(0.15, 0.8) { |t| Math.sin(2 * Math::PI * 1568 * t) })
# Hitting a rock: a low thud falling from 160 Hz, with a little noise.
random = Random.new(3)
write_ogg('hit.ogg', tone(0.3, 0.9) { |t| Math.sin(2 * Math::PI * (160 - 200 * t) * t) * 0.8 + (random.rand - 0.5) * 0.4 })
# The music: an eight-second loop of soft sine notes between 110 and 440 Hz.
notes = [220.0, 261.6, 329.6, 392.0, 329.6, 261.6, 293.7, 246.9] * 2
bass = [110.0, 110.0, 130.8, 130.8, 98.0, 98.0, 123.5, 123.5]
music = notes.each_with_index.flat_map do |f, i|
  b = bass[i / 2]
  tone(0.5, 0.35) { |t| Math.sin(2 * Math::PI * f * t) + 0.6 * Math.sin(2 * Math::PI * b * t) }
end
write_ogg('music.ogg', music)
