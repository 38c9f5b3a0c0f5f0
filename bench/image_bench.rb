# Image figures, each a ratio measured in this run. The machine is shared, so each figure
# takes the fastest of many interleaved runs on both sides (the cost without interference):
# - NB::Image.load_png_rgba of a 2048 x 2048 RGBA PNG in the engine, against a plain C libpng
#   decode of the same file into one buffer with the same transforms (target: at most 1.1);
# - NB::Image.load_png_rgba_premult against the same plain decode (target: at most 1.2);
# - NB::Image.screen_shot of a 1280 x 1024 screen, against glReadPixels plus the same libpng
#   write from C, same scene (target: at most 1.1).
require 'open3'
require_relative 'bench_support'

build = Bench.build_dir
baseline = File.join(build, 'bench', 'image_bench')
work = File.join(build, 'image-bench')
FileUtils.mkdir_p(work)
picture = File.join(work, 'rgba2048.png')
unless File.exist?(picture)
  system(baseline, 'make', "#{picture}.part", '2048', exception: true)
  File.rename("#{picture}.part", picture)
end

pattern = File.join(work, 'screen1280x1024.rgb')
system(baseline, 'pattern', pattern, '1280', '1024', exception: true)

REPEATS = 3
ROUNDS = 8

GAME = {
  'ruby/load.rb' => Bench::LOAD_RB,
  'ruby/execute.rb' => <<~'RUBY',
    def ms
      GC.start
      start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
      yield
      (Process.clock_gettime(Process::CLOCK_MONOTONIC) - start) * 1000
    end

    # The scene image_bench.cpp draws: its picture on a screen-sized quad, one texel a pixel.
    def draw_scene(w, h, pattern)
      GL.Viewport(0, 0, w, h)
      GL.MatrixMode(GL::PROJECTION)
      GL.LoadIdentity()
      GL.Ortho(0, w, 0, h, -1, 1)
      GL.MatrixMode(GL::MODELVIEW)
      GL.LoadIdentity()
      texture = GL.GenTextures(1).first
      GL.BindTexture(GL::TEXTURE_2D, texture)
      GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::NEAREST)
      GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, GL::NEAREST)
      GL.PixelStorei(GL::UNPACK_ALIGNMENT, 1)
      GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGB, w, h, 0, GL::RGB, GL::UNSIGNED_BYTE, pattern)
      GL.Enable(GL::TEXTURE_2D)
      GL.Color3f(1.0, 1.0, 1.0)
      GL.Begin(GL::QUADS)
      [[0, 0], [1, 0], [1, 1], [0, 1]].each do |s, t|
        GL.TexCoord2f(s, t)
        GL.Vertex2f(s * w, t * h)
      end
      GL.End()
      GL.Disable(GL::TEXTURE_2D)
      GL.DeleteTextures([texture])
    end

    repeats = Integer(ENV.fetch('BENCH_REPEATS'))
    case ENV.fetch('BENCH_MODE')
    when 'load'
      file = ENV.fetch('BENCH_PNG')
      plain = Array.new(repeats) { ms { NB::Image.load_png_rgba(file) } }
      premult = Array.new(repeats) { ms { NB::Image.load_png_rgba_premult(file) } }
      puts "figures #{plain.min} #{premult.min}"
    when 'shot'
      NB.open_screen(1280, 1024, {})
      NB.swap_buffers
      pattern = File.binread(ENV.fetch('BENCH_PATTERN'))
      shots = Array.new(repeats) do
        draw_scene(1280, 1024, pattern)
        GL.Finish()
        ms { NB::Image.screen_shot('shot.png') }
      end
      puts "figures #{shots.min}"
    end
  RUBY
}.freeze

game_dir = Bench.write_files(File.join(work, 'game'), GAME)

def run(env, *command, chdir: Dir.pwd)
  out, err, status = Open3.capture3(Bench.env.merge(env), *command, chdir: chdir)
  raise "#{command.join(' ')} failed:\n#{out}\n#{err}" unless status.success?
  out
end

def engine_figures(game_dir, env)
  line = run(env, File.join(Bench.build_dir, 'nimbrel'), chdir: game_dir).lines.grep(/^figures /).first
  raise 'the engine printed no figures' unless line
  line.split.drop(1).map { |v| Float(v) / 1000 }
end

load_env = { 'BENCH_MODE' => 'load', 'BENCH_PNG' => picture, 'BENCH_REPEATS' => REPEATS.to_s }
shot_env = { 'BENCH_MODE' => 'shot', 'BENCH_PATTERN' => pattern, 'BENCH_REPEATS' => REPEATS.to_s }
c_decode = []
c_shot = []
engine_load = []
engine_shot = []
ROUNDS.times do
  c_decode << Float(run({}, baseline, 'decode', picture, REPEATS.to_s)) / 1000
  engine_load << engine_figures(game_dir, load_env)
  c_shot << Float(run({}, baseline, 'shot', File.join(work, 'c_shot.png'), '1280', '1024', REPEATS.to_s)) / 1000
  engine_shot << engine_figures(game_dir, shot_env).first
end

puts "Image loading and capture (fastest of #{ROUNDS} interleaved rounds of #{REPEATS} on each side)"
c = c_decode.min
Bench.report('load_png_rgba 2048x2048 vs plain C libpng decode', engine_load.map(&:first).min, c, '<= 1.1')
Bench.report('load_png_rgba_premult 2048x2048 vs plain C libpng decode', engine_load.map(&:last).min, c, '<= 1.2')
Bench.report('screen_shot 1280x1024 vs C glReadPixels + libpng write', engine_shot.min, c_shot.min, '<= 1.1')
