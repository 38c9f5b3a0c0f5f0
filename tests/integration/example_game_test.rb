# The example game: it runs by itself under Xvfb, quits on Escape and on a window close.
require 'music_helpers'
require 'window_driver'

class ExampleGameTest < Minitest::Test
  EXAMPLE = File.join(Harness::SOURCE_DIR, 'examples')

  def test_ends_by_itself_when_asked
    r = Harness.run_in(EXAMPLE, env: { 'NIMBREL_EXAMPLE_AUTOQUIT' => '1' })
    assert_equal 0, r.status, r.to_s
    assert_match(/Example game: bye after 120 frames\n\z/, r.stdout)
    assert_equal '', r.errors
  end

  def test_keys_save_a_screenshot_and_control_the_music
    dir = Harness.make_dir
    FileUtils.cp_r(Dir.glob(File.join(EXAMPLE, '*')), dir)
    r = Harness.run_in(dir, env: WindowDriver.env) do |pid|
      WindowDriver.window_of(pid)
      sleep 1
      window = WindowDriver.window_of(pid)
      %w[p p m m s].each { |key| WindowDriver.xdotool('key', '--window', window, key); sleep 0.2 }
      sleep 0.5
      WindowDriver.xdotool('key', '--window', window, 'Escape')
    end
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "Example game: saved screenshot.png\n"
    assert_equal "\x89PNG".b, File.binread(File.join(dir, 'screenshot.png'), 4)
  end

  # With the music stopped (M), each B is heard as one short blip in the recording.
  def test_b_plays_a_sound_effect
    files = Dir.glob('**/*', base: EXAMPLE).select { |path| File.file?(File.join(EXAMPLE, path)) }
               .to_h { |path| [path, File.binread(File.join(EXAMPLE, path))] }
    r, wave = MusicHelpers.record_game(files, env: WindowDriver.env) do |pid|
      WindowDriver.window_of(pid)
      sleep 1.5
      window = WindowDriver.window_of(pid)
      %w[m b b].each { |key| sleep 0.7; WindowDriver.xdotool('key', '--window', window, key) }
      sleep 0.7
      WindowDriver.xdotool('key', '--window', window, 'Escape')
    end
    assert_equal 0, r.status, r.to_s
    assert_equal '', r.errors
    segments = wave.segments(gap: 0.2)
    blips = segments.last(2)
    assert_equal 3, segments.size, "sounding stretches: #{segments.map { |s| wave.seconds(s.size).round(2) }}"
    assert_operator wave.seconds(segments.first.size), :>, 0.3, 'the music before M'
    blips.each { |blip| assert_in_delta 0.25, wave.seconds(blip.size), 0.05 }
  end

  def test_escape_and_window_close_end_the_game_cleanly
    [[:escape, /Example game: bye after \d+ frames\n\z/],
     [:close, /SDL_QUIT event caught.\nExample game: window closed\nExample game: bye/]].each do |how, expected|
      r = Harness.run_in(EXAMPLE, env: WindowDriver.env) do |pid|
        WindowDriver.window_of(pid)
        sleep 1 # SDL may replace its first window when the game sets the video mode
        window = WindowDriver.window_of(pid)
        how == :escape ? WindowDriver.xdotool('key', '--window', window, 'Escape') : Process.kill('TERM', pid)
      end
      assert_equal 0, r.status, "#{how}\n#{r}"
      assert_match expected, r.stdout, how
    end
  end
end
