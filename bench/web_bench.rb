# The browser engine against the native one on the same scenes, as ratios measured in this run:
# a 10,000-sprite kit batch (script and GL time a frame, and the frames a second the browser
# shows), the kit's game frame (200 turning sprites, 5,000 fading particles, a line of text),
# start-up to the first frame, Float-heavy against integer script code, and the compressed size
# of the shortest kit game's web folder. Needs `make web` (run-bench.sh passes its folder as
# the second argument; tools/run-web-tests.sh's helpers drive the browser).
$LOAD_PATH.unshift(File.expand_path('../tests/support', __dir__))
root = File.expand_path('..', __dir__)
build = File.expand_path(ARGV.fetch(0), root)
web_build = File.expand_path(ARGV.fetch(1, 'build-web'), root)
unless File.file?(File.join(web_build, 'nimbrel.wasm'))
  puts "web: no browser engine in #{web_build} (make web); skipped"
  exit 0
end
ENV['NIMBREL_BIN'] = File.join(build, 'nimbrel')
ENV['NIMBREL_PACK'] = File.join(build, 'nimbrel-pack')
ENV['NIMBREL_SOURCE_DIR'] = root
ENV['NIMBREL_WEB_BUILD'] = web_build
system(File.join(root, 'tools', 'install-web-test-deps.sh'), exception: true)
ENV['NIMBREL_CHROMIUM'] ||= ENV.fetch('PATH', '').split(':').map { |d| File.join(d, 'chromium') }.find { |p| File.executable?(p) }
# The test helpers without their test runner: a benchmark runs no tests.
require 'minitest'
module Minitest
  def self.autorun; end
end
at_exit { Minitest.class_variable_get(:@@after_run).reverse_each(&:call) }
require 'web_harness'
require "zlib"
require "bench_support"

SCENES = <<~'RUBY'
  require 'nimbrel'
  now = -> { Process.clock_gettime(Process::CLOCK_MONOTONIC) }
  NB.open_screen(640, 480)
  NB.swap_buffers
  puts "first frame #{(now.() * 1000).round(1)}"
  class BenchSprite
    attr_reader :x, :y, :alpha
    def initialize(random)
      @x = random.rand * (640 - 8)
      @y = random.rand * (480 - 8)
      @dx = random.rand * 4 - 2
      @dy = random.rand * 4 - 2
      @alpha = random.rand
    end
    def move
      @dx = -@dx if @x + @dx < 0 || @x + @dx > 640 - 8
      @dy = -@dy if @y + @dy < 0 || @y + @dy > 480 - 8
      @x += @dx
      @y += @dy
      @alpha -= 0.01
      @alpha = 1.0 if @alpha < 0
    end
  end
  random = Random.new(1)
  sprites = Array.new(10_000) { BenchSprite.new(random) }
  texture = Nimbrel::Texture.from_pixels("\xFF".b * 256, 8, 8, smooth: false)
  batch = Nimbrel::SpriteBatch.new(texture)
  ship = Nimbrel::Texture.from_pixels("\xFF".b * (32 * 32 * 4), 32, 32)
  spark = Nimbrel::Texture.from_pixels("\xFF".b * (8 * 8 * 4), 8, 8)
  ships = Array.new(200) { [random.rand(640.0), random.rand(480.0), random.rand(360.0)] }
  particles = Array.new(5000) { BenchSprite.new(random) }
  scene_batch = Nimbrel::SpriteBatch.new(spark)
  frame_number = 0
  scenes = {
    'batch' => lambda do
      GL.Clear(GL::COLOR_BUFFER_BIT)
      batch.clear
      sprites.each { |s| s.move; batch.add(s.x, s.y) }
      batch.draw
    end,
    'game_frame' => lambda do
      GL.Clear(GL::COLOR_BUFFER_BIT)
      ships.each do |s|
        s[2] += 1.5
        ship.draw(s[0], s[1], angle: s[2], origin: [0.5, 0.5])
      end
      scene_batch.clear
      particles.each { |p| p.move; scene_batch.add(p.x, p.y, color: [1.0, 0.6, 0.2, p.alpha]) }
      scene_batch.draw
      frame_number += 1
      Nimbrel::Font.default.draw("frame #{frame_number} particles #{particles.size}", 10, 460, scale: 2)
    end,
    'floats' => -> { x = 0.5; 20_000.times { x = x * 1.000001 + 0.25 - 0.25 } },
    'integers' => -> { x = 5; 20_000.times { x = (x * 3 + 1) % 1_000_003 } }
  }
  scenes.each do |name, work|
    10.times { work.(); NB.swap_buffers }  # warm-up
    times = []
    started = now.()
    60.times do
      t = now.()
      work.()
      GL.Finish
      times << (now.() - t) * 1000
      NB.swap_buffers
    end
    wall = now.() - started
    puts "#{name} #{times.sort[times.size / 2].round(3)} ms #{(60 / wall).round(1)} fps"
  end
  NB.exit
RUBY

def figures(lines)
  lines.filter_map { |line| line =~ /\A(\w+) ([\d.]+) ms ([\d.]+) fps\z/ && [$1, [$2.to_f, $3.to_f]] }.to_h
end

game = Harness.make_dir(Harness.game(SCENES, load_extra: ''))
native = Harness.run_once(game, env: { 'GALLIUM_NOOP' => nil }, timeout: 300)
abort "native bench failed: #{native}" unless native.status.zero?
folder, = WebHarness.pack(game)
result = WebHarness.play(folder, 'timeout' => 240_000,
                                 'steps' => [{ 'evaluate' => 'performance.now()', 'as' => 'ready' }, { 'click' => '#play' },
                                             { 'evaluate' => 'performance.now()', 'as' => 'clicked' },
                                             { 'waitState' => %w[ended error] }])
abort "browser bench failed: #{WebHarness.describe(result)}" unless result['failed'].nil? && result['page']['state'] == 'ended'
n = figures(native.stdout.lines(chomp: true))
w = figures(result['page']['output'])
# The same in the browser with the interpreter's own first heap (10,000 slots), which the engine
# replaces with a larger one there (src/base/platform_web.cpp).
small_heap = WebHarness.play(folder, 'timeout' => 240_000, 'env' => { 'RUBY_GC_HEAP_INIT_SLOTS' => '10000' },
                                     'steps' => WebHarness.start_and_finish)
s = figures(small_heap['page']['output'])
puts 'Browser (headless Chromium, software WebGL) against the native engine (Xvfb, Mesa), median ms of script and GL a frame'
%w[batch game_frame floats integers].each do |name|
  printf("  %-11s native %7.2f ms  browser %7.2f ms  browser/native %5.1fx  browser fps %5.1f\n",
         name, n[name][0], w[name][0], w[name][0] / n[name][0], w[name][1])
end
printf("  Float cost on wasm32 (Floats are heap objects there): Float loop %.1fx native, integer loop %.1fx native;\n" \
       "    with the interpreter's own small first heap: Float loop %.1fx, game frame %.1fx native\n",
       w['floats'][0] / n['floats'][0], w['integers'][0] / n['integers'][0],
       s['floats'][0] / n['floats'][0], s['game_frame'][0] / n['game_frame'][0])
puts "  target: the 10,000-sprite batch at 60 fps in the browser (#{w['batch'][1] >= 57 ? 'met' : 'NOT met'})"

# Start-up: native from the process start to its first frame; the browser from the page's load
# to its first frame, without the wait for the player's click.
times = result['page']['times']
output = result['page']['output']
first = times[output.index { |l| l.start_with?('first frame') }]
page_ms = result['values']['ready'] + (first - result['values']['clicked'])
first_game = Harness.make_dir(Harness.game("NB.open_screen(640, 480)\nNB.swap_buffers\nputs 'ready'\nNB.exit\n"))
first_native = Bench.median(Array.new(5) { Bench.time_to_ready([ENV['NIMBREL_BIN']], chdir: first_game) }) * 1000
printf("  start-up to the first frame: browser %.0f ms from the page's load (target <= 1000: %s), native %.0f ms, %.1fx\n",
       page_ms, page_ms <= 1000 ? 'met' : 'NOT met', first_native, page_ms / first_native)

# The shortest kit game shipped for the browser: the example, Star Catcher.
example = Harness.make_dir
FileUtils.cp_r(Dir.glob(File.join(root, 'examples', '*')), example)
star, = WebHarness.pack(example)
compressed = Dir.glob('**/*', base: star).sum do |file|
  path = File.join(star, file)
  File.file?(path) ? Zlib::Deflate.deflate(File.binread(path), Zlib::BEST_COMPRESSION).bytesize : 0
end
printf("  Star Catcher's web folder: %.1f MB, %.1f MB compressed (target <= 6 MB: %s); its zip %.1f MB\n",
       Dir.glob('**/*', base: star).sum { |f| File.size(File.join(star, f)) } / 1e6, compressed / 1e6,
       compressed <= 6e6 ? 'met' : 'NOT met', File.size("#{star}.zip") / 1e6)
