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

# Timer thread while 8 s of music play, and while nothing plays (SDL 1.2 polls its timer list
# every millisecond whether or not a timer is registered).
fields = run(bench, 'cpu', ten, '8').split.each_slice(2).to_h { |k, v| [k, v.to_f] }
played = fields['seconds']
player_per_second = fields['playing_cpu'] / played
idle_per_second = fields['idle_cpu'] / played

start = child_cpu
3.times { run('oggdec', '-Q', '-R', '-o', File::NULL, ten) }
oggdec_per_second = (child_cpu - start) / 3 / 10.0

puts 'music: timer-thread CPU per second of 44.1 kHz stereo music played'
printf("  timer thread %.2f ms/s (of which SDL's idle polling %.2f ms/s), oggdec %.2f ms/s\n",
       player_per_second * 1000, idle_per_second * 1000, oggdec_per_second * 1000)
printf("  ratio player / oggdec: %.2f (without SDL's idle polling: %.2f; target <= 1.2)\n",
       player_per_second / oggdec_per_second,
       (player_per_second - idle_per_second) / oggdec_per_second)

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
