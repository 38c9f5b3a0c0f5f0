# The example game, Star Catcher: its demo under `make run` (screenshot, effects heard through
# the wave back-end), real keyboard and mouse input, Escape and window close.
require 'harness'
require 'music_helpers'
require 'star_catcher_demo'
require 'window_driver'
require 'open3'

class ExampleGameTest < Minitest::Test
  EXAMPLE = File.join(Harness::SOURCE_DIR, 'examples')
  HUD_LINE = StarCatcherDemo::SCREENSHOT_LINE
  GREETING = 'Star Catcher: arrows, A/D or the mouse steer'

  def copy_of_example
    dir = Harness.make_dir
    FileUtils.cp_r(Dir.glob(File.join(EXAMPLE, '*')), dir)
    FileUtils.rm_f(File.join(dir, 'screenshot.png'))
    dir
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
    expected, width = StarCatcherDemo.rgb(File.join(reference.dir, 'reference.png'))
    actual, = StarCatcherDemo.rgb(screenshot)
    text = (0...expected.bytesize / 3).reject { |i| expected.byteslice(3 * i, 3) == "\0\0\0".b }
    assert_operator text.size, :>, 100
    wrong = text.reject { |i| actual.byteslice(3 * i, 3) == expected.byteslice(3 * i, 3) }
    assert_empty wrong.first(5).map { |i| [i % width, i / width] }, "text pixels differ from SCORE #{score}"
  end

  # `make run` without a display: the demo plays, ends by itself, saves its screenshot, and a
  # wave back-end the user configured records the pickups over the music.
  def test_demo_under_make_run_is_seen_and_heard
    dir = Harness.make_dir
    wav = File.join(dir, 'heard.wav')
    # The script and the game copied as they lie in the source tree: the demo saves its
    # screenshot beside the game, and other tests may run the example at the same time.
    tree = Harness.make_dir
    FileUtils.mkdir_p(File.join(tree, 'tools'))
    FileUtils.cp(File.join(Harness::SOURCE_DIR, 'tools/run-example.sh'), File.join(tree, 'tools'))
    FileUtils.cp_r(copy_of_example, File.join(tree, 'examples'))
    screenshot = File.join(tree, 'examples', 'screenshot.png')
    env = StarCatcherDemo.wave_env(dir, wav).merge('DISPLAY' => nil, 'NIMBREL_UNDER_XVFB' => nil)
    out, status = Open3.capture2e(env, File.join(tree, 'tools/run-example.sh'), File.dirname(Harness::BIN))
    assert status.success?, out
    assert_match(StarCatcherDemo::DEMO_OVER, out)
    caught = StarCatcherDemo.caught(out)
    assert_operator caught, :>=, 2, out
    assert_score_drawn(screenshot, out[HUD_LINE, 1])
    wave = MusicHelpers::Wave.read(wav)
    assert_operator wave.seconds(wave.sounding_range.size), :>, 5, 'the music plays throughout'
    # The music falls silent only while the demo pauses (30 steps, half a second): between two
    # notes it is quiet for a tenth of a second, a refill of the stream lasts 0.37 s.
    stretches = wave.segments(gap: 0.2)
    assert_equal 2, stretches.size, "sounding stretches: #{stretches.map { |s| wave.seconds(s.size).round(2) }}"
    assert_in_delta 0.5, wave.seconds(stretches[1].first - stretches[0].last), 0.12, 'the pause'
    assert_equal caught, StarCatcherDemo.pings(wave), 'one ping per star caught'
  end

  # Real input: arrows and the mouse steer, P pauses and resumes, S saves a screenshot with
  # the score drawn, Escape ends the game with status 0 after its clean-up.
  def test_keyboard_and_mouse_play_the_game
    dir = copy_of_example
    r = Harness.run_in(dir, env: WindowDriver.env) do |pid, running|
      # The game's greeting comes after its screen is open: SDL has replaced its first window.
      running.wait_for_output(GREETING)
      window = WindowDriver.window_of(pid)
      WindowDriver.xdotool('mousemove', '--window', window, 100, 300)
      WindowDriver.xdotool('click', 1)
      WindowDriver.xdotool('keydown', '--window', window, 'Right')
      sleep 0.5 # held for half a second of play
      WindowDriver.xdotool('keyup', '--window', window, 'Right')
      WindowDriver.xdotool('key', '--window', window, 'p', 'key', '--window', window, 'p')
      WindowDriver.input(running, 'key', '--window', window, 's', expect: 'Star Catcher: saved screenshot.png')
      # A press is enough; the game may close its window before a release could reach it.
      WindowDriver.xdotool('keydown', '--window', window, 'Escape')
    end
    assert_equal 0, r.status, r.to_s
    assert_match(/Star Catcher: bye, high score \d+\n\z/, r.stdout)
    assert_score_drawn(File.join(dir, 'screenshot.png'), r.stdout[HUD_LINE, 1])
  end

  def test_window_close_ends_the_game_cleanly
    r = Harness.run_in(copy_of_example, env: WindowDriver.env) do |pid, running|
      running.wait_for_output(GREETING)
      Process.kill('TERM', pid)
    end
    assert_equal 0, r.status, r.to_s
    assert_match(/Star Catcher: bye, high score \d+\n\z/, r.stdout)
    assert_equal '', r.errors
  end
end
