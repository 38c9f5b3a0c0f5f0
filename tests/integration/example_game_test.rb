# The example game, Star Catcher: its demo under `make run` (screenshot, effects heard through
# the wave back-end), real keyboard and mouse input, Escape and window close.
require 'harness'
require 'music_helpers'
require 'window_driver'
require 'open3'

class ExampleGameTest < Minitest::Test
  EXAMPLE = File.join(Harness::SOURCE_DIR, 'examples')
  HUD_LINE = /Star Catcher: saved screenshot.png \(score (\d+)\)/

  def copy_of_example
    dir = Harness.make_dir
    FileUtils.cp_r(Dir.glob(File.join(EXAMPLE, '*')), dir)
    FileUtils.rm_f(File.join(dir, 'screenshot.png'))
    dir
  end

  # Raw RGB bytes and the width of a PNG file.
  def rgb(path)
    out, status = Open3.capture2('convert', path, '-depth', '8', 'rgb:-', binmode: true)
    assert status.success?
    width = Open3.capture2('identify', '-format', '%w', path)[0].to_i
    [out, width]
  end

  # The screenshot shows "SCORE <score>" where the game draws it: every pixel of the same text
  # drawn by the kit alone on a black screen has the same colour in the screenshot.
  def assert_score_drawn(screenshot, score)
    reference = Harness.run_game(Harness.game(<<~RUBY, load_extra: "require 'nimbrel'\n"))
      NB.open_screen(640, 480)
      Nimbrel::Graphics.clear
      Nimbrel::Font.default.draw('SCORE #{score}', 12, 468, scale: 2, origin: [0, 1], color: [1.0, 0.95, 0.8])
      NB::Image.screen_shot('reference.png')
      NB.exit
    RUBY
    assert_equal 0, reference.status, reference.to_s
    expected, width = rgb(File.join(reference.dir, 'reference.png'))
    actual, = rgb(screenshot)
    text = (0...expected.bytesize / 3).reject { |i| expected.byteslice(3 * i, 3) == "\0\0\0".b }
    assert_operator text.size, :>, 100
    wrong = text.reject { |i| actual.byteslice(3 * i, 3) == expected.byteslice(3 * i, 3) }
    assert_empty wrong.first(5).map { |i| [i % width, i / width] }, "text pixels differ from SCORE #{score}"
  end

  # Stretches of the recording where a pickup ping sounds: 1568 Hz raised by 4 % for every
  # 10 points of the score modulo 50. The music stays below 450 Hz.
  def pings(wave)
    left = wave.samples.each_slice(wave.channels).map(&:first)
    window = 1024
    loud = (0...left.size / window).map do |w|
      chunk = left[w * window, window]
      (0..4).map { |k| goertzel(chunk, 1568 * (1 + k / 25.0), wave.rate) }.max > 1.0e6
    end
    loud.chunk_while { |a, b| a == b }.count { |run| run.first }
  end

  def goertzel(samples, frequency, rate)
    coefficient = 2 * Math.cos(2 * Math::PI * frequency / rate)
    s1 = s2 = 0.0
    samples.each do |x|
      s0 = x + coefficient * s1 - s2
      s2 = s1
      s1 = s0
    end
    Math.sqrt(s1 * s1 + s2 * s2 - coefficient * s1 * s2)
  end

  # `make run` without a display: the demo plays, ends by itself, saves its screenshot, and a
  # wave back-end the user configured records the pickups over the music.
  def test_demo_under_make_run_is_seen_and_heard
    dir = Harness.make_dir
    conf = File.join(dir, 'alsoft.conf')
    wav = File.join(dir, 'heard.wav')
    File.write(conf, "[general]\ndrivers = wave\nsample-type = int16\n[wave]\nfile = #{wav}\n")
    # The script and the game copied as they lie in the source tree: the demo saves its
    # screenshot beside the game, and other tests may run the example at the same time.
    tree = Harness.make_dir
    FileUtils.mkdir_p(File.join(tree, 'tools'))
    FileUtils.cp(File.join(Harness::SOURCE_DIR, 'tools/run-example.sh'), File.join(tree, 'tools'))
    FileUtils.cp_r(copy_of_example, File.join(tree, 'examples'))
    screenshot = File.join(tree, 'examples', 'screenshot.png')
    env = { 'DISPLAY' => nil, 'ALSOFT_DRIVERS' => nil, 'ALSOFT_CONF' => conf, 'NIMBREL_UNDER_XVFB' => nil }
    out, status = Open3.capture2e(env, File.join(tree, 'tools/run-example.sh'), File.dirname(Harness::BIN))
    assert status.success?, out
    assert_match(/demo over after 360 steps, score (\d+)/, out)
    caught = out[/demo over after 360 steps, score (\d+)/, 1].to_i / 10
    assert_operator caught, :>=, 2, out
    assert_score_drawn(screenshot, out[HUD_LINE, 1])
    wave = MusicHelpers::Wave.read(wav)
    assert_operator wave.seconds(wave.sounding_range.size), :>, 5, 'the music plays throughout'
    # The music falls silent only while the demo pauses (30 steps, half a second): between two
    # notes it is quiet for a tenth of a second, a refill of the stream lasts 0.37 s.
    stretches = wave.segments(gap: 0.2)
    assert_equal 2, stretches.size, "sounding stretches: #{stretches.map { |s| wave.seconds(s.size).round(2) }}"
    assert_in_delta 0.5, wave.seconds(stretches[1].first - stretches[0].last), 0.12, 'the pause'
    assert_equal caught, pings(wave), 'one ping per star caught'
  end

  # Real input: arrows and the mouse steer, P pauses and resumes, S saves a screenshot with
  # the score drawn, Escape ends the game with status 0 after its clean-up.
  def test_keyboard_and_mouse_play_the_game
    dir = copy_of_example
    r = Harness.run_in(dir, env: WindowDriver.env) do |pid|
      WindowDriver.window_of(pid)
      sleep 1 # SDL may replace its first window when the game sets the video mode
      window = WindowDriver.window_of(pid)
      WindowDriver.xdotool('mousemove', '--window', window, 100, 300)
      WindowDriver.xdotool('click', 1)
      WindowDriver.xdotool('keydown', '--window', window, 'Right')
      sleep 0.5
      WindowDriver.xdotool('keyup', '--window', window, 'Right')
      %w[p p s].each { |key| WindowDriver.xdotool('key', '--window', window, key); sleep 0.3 }
      # A press is enough; the game may close its window before a release could reach it.
      WindowDriver.xdotool('keydown', '--window', window, 'Escape')
    end
    assert_equal 0, r.status, r.to_s
    assert_match(/Star Catcher: bye, high score \d+\n\z/, r.stdout)
    assert_score_drawn(File.join(dir, 'screenshot.png'), r.stdout[HUD_LINE, 1])
  end

  def test_window_close_ends_the_game_cleanly
    r = Harness.run_in(copy_of_example, env: WindowDriver.env) do |pid|
      WindowDriver.window_of(pid)
      sleep 1
      Process.kill('TERM', pid)
    end
    assert_equal 0, r.status, r.to_s
    assert_match(/Star Catcher: bye, high score \d+\n\z/, r.stdout)
    assert_equal '', r.errors
  end
end
