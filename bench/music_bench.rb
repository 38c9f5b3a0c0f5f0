# Stream player figures, each a ratio measured in this run:
# - CPU time of SDL's timer thread per second of 44.1 kHz stereo music played, against the CPU
#   time oggdec needs to decode the same second (target: at most 1.2);
# - resident memory of 10 streams of a 5-minute piece, against the compressed file sizes plus
#   2 MB (target: at most 1.0).
require 'fileutils'
require 'open3'

build = File.expand_path(ARGV.fetch(0))
bench = File.join(build, 'bench', 'music_bench')
dir = File.join(build, 'music-fixtures', 'bench')
FileUtils.mkdir_p(dir)

# Pink noise is harder to decode than most music: a conservative load.
def piece(dir, name, seconds)
  ogg = File.join(dir, "#{name}.ogg")
  return ogg if File.exist?(ogg)
  wav = File.join(dir, "#{name}.wav")
  system('sox', '-q', '-r', '44100', '-c', '2', '-n', '-b', '16', wav, 'synth', seconds.to_s,
         'pinknoise', 'vol', '0.3', exception: true)
  system('oggenc', '-Q', wav, '-o', "#{ogg}.part", exception: true)
  File.rename("#{ogg}.part", ogg)
  File.delete(wav)
  ogg
end

def run(*command)
  out, err, status = Open3.capture3(*command)
  raise "#{command.join(' ')} failed:\n#{err}" unless status.success?
  out
end

def child_cpu
  times = Process.times
  times.cutime + times.cstime
end

ten = piece(dir, 'noise10', 10)
five_minutes = piece(dir, 'noise300', 300)

# The timer thread while 8 s of music play; the refill callbacks' own share is measured
# inside the thread (see music_bench.cpp), apart from SDL's millisecond polling.
fields = run(bench, 'cpu', five_minutes, '8').split.each_slice(2).to_h { |k, v| [k, v.to_f] }
whole = fields['playing_cpu'] / fields['seconds']
idle = fields['idle_cpu'] / fields['seconds']
refill = fields['callback_cpu'] / fields['refilled_seconds']
vorbisfile_per_second = fields['decode_cpu'] / fields['audio_seconds']

# Best of three: the least disturbed by whatever else the machine is doing.
oggdec_per_second = Array.new(3) do
  start = child_cpu
  run('oggdec', '-Q', '-R', '-o', File::NULL, ten)
  (child_cpu - start) / 10.0
end.min

puts 'music: timer-thread CPU per second of 44.1 kHz stereo music played'
printf("  refill callbacks %.2f ms per second of music; oggdec %.2f ms/s; vorbisfile in the " \
       "bench process %.2f ms/s\n", refill * 1000, oggdec_per_second * 1000, vorbisfile_per_second * 1000)
printf("  ratio refill / oggdec: %.2f (target <= 1.2)\n", refill / oggdec_per_second)
printf("  whole timer thread %.2f ms/s, of which SDL 1.2's own millisecond polling (measured " \
       "with nothing playing) %.2f ms/s; ratio whole thread / oggdec: %.2f\n",
       whole * 1000, idle * 1000, whole / oggdec_per_second)

fields = run(bench, 'rss', five_minutes, '10').split.each_slice(2).to_h { |k, v| [k, v.to_i] }
grown = (fields['playing_kib'] - fields['baseline_kib']) * 1024
compressed = 10 * File.size(five_minutes)
budget = compressed + 2 * 1024 * 1024
puts 'music: resident memory of 10 playing streams of a 5-minute piece'
printf("  grew %.2f MB; compressed sizes %.2f MB + 2 MB = %.2f MB\n",
       grown / 1e6, compressed / 1e6, budget / 1e6)
printf("  ratio growth / (compressed + 2 MB): %.2f (target <= 1.0); beyond the files: %.2f MB " \
       "(4 x 64 KiB OpenAL buffers per stream alone are %.2f MB)\n",
       grown.to_f / budget, (grown - compressed) / 1e6, 10 * 4 * 65_536 / 1e6)
