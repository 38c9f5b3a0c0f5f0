# A mistake in a running kit game as the player meets it: the report on standard error with
# the exit status 1, the report file, and the error in the window, read back from a screenshot
# of the real window under Xvfb; live reload of a changed script while the game runs, and a
# script that fails to load shown the same way until it is fixed.
require 'harness'
require 'window_driver'

$LOAD_PATH.unshift(File.join(Harness::SOURCE_DIR, 'lib'))
require 'nimbrel/builtin_font'

class KitErrorScreenTest < Minitest::Test
  ERROR_SCREEN = { 'NIMBREL_ERROR_SCREEN' => '1' }.freeze
  BACKGROUND = [82, 15, 20].freeze # the screen's ground, [0.32, 0.06, 0.08] in bytes

  # The window's pixels as rows of [r, g, b], top row first.
  def screenshot(window)
    out, status = Open3.capture2({ 'DISPLAY' => WindowDriver.display }, 'import', '-window', window, '-depth', '8',
                                 'ppm:-', binmode: true)
    return nil unless status.success?
    header = out.match(/\AP6\s+(\d+)\s+(\d+)\s+255\s/n)
    width, height = header[1].to_i, header[2].to_i
    out.byteslice(header.end(0), width * height * 3).bytes.each_slice(3).each_slice(width).to_a
  end

  # Waits for a screenshot whose top left pixel shows the error screen's ground.
  def error_screen(window, timeout: 30)
    deadline = Time.now + timeout
    loop do
      rows = screenshot(window)
      return rows if rows && near?(rows[1][1], BACKGROUND)
      raise 'the error screen never showed' if Time.now > deadline
      sleep 0.1
    end
  end

  def near?(pixel, color) = pixel.zip(color).all? { |a, b| (a - b).abs <= 3 }

  GLYPHS = Nimbrel::Font::BUILTIN_GLYPHS.to_h do |char, rows|
    cells = rows.split.map { |row| row.chars.map { |c| c == '#' } }
    [(cells + Array.new(9 - cells.size) { Array.new(5, false) }), char]
  end.freeze

  # The text the built-in font drew at scale 1 from (left, top): lines of 6 x 10 pixel cells,
  # each cell read as the glyph whose pixels it shows ('?' for none). The glyph's place in its
  # cell is found by trying each offset.
  def read_text(rows, left, top, columns)
    best = nil
    (0..1).each do |dy|
      lines = (0...((rows.size - top) / 10)).map do |line|
        (0...columns).map do |column|
          x0 = left + column * 6
          y0 = top + line * 10 + dy
          cell = (0...9).map { |y| (0...5).map { |x| lit?(rows.dig(y0 + y, x0 + x)) } }
          GLYPHS[cell] || '?'
        end.join.rstrip
      end
      unknown = lines.join.count('?')
      best = [unknown, lines] if best.nil? || unknown < best[0]
    end
    best[1]
  end

  def lit?(pixel) = pixel && pixel.sum > 600

  # The process has ended (not yet waited for, so a zombie), or is gone.
  def ended?(pid) = (File.read("/proc/#{pid}/stat").split[2] == 'Z' rescue true)

  def run_failing_game(files, &block)
    dir = Harness.make_dir(Harness.game("require_relative 'game'\nBroken.new(480, 320).run\nputs 'not reached'\n",
                                        load_extra: "require 'nimbrel'\n", files: files))
    Harness.run_in(dir, env: WindowDriver.env.merge(ERROR_SCREEN)) do |pid|
      block.call(dir, pid, WindowDriver.window_of(pid))
    end
  end

  GAME = <<~'RUBY'
    class Broken < Nimbrel::Game
      def update(dt)
        explode if steps == 3
      end

      def explode
        GL.Begin(GL::QUADS) # left open, with the game's own matrix: the screen draws all the same
        GL.Translate(1000, 0, 0)
        raise ArgumentError, 'the ship has no fuel'
      end

      def closing = puts('closing')
    end
  RUBY

  # The error stays in the window until Escape: its class and message, then the game's own
  # frames (relative to its folder) before the kit's; the report on standard error is Ruby's
  # message and backtrace under a header that does not say the engine failed to start; the file
  # holds what the screen shows.
  def test_a_mistake_in_a_hook_is_shown_until_escape
    lines = nil
    r = run_failing_game('ruby/game.rb' => GAME) do |dir, pid, window|
      WindowDriver.wait_for(dir, 'nimbrel-error.txt')
      lines = read_text(error_screen(window), 6, 6, 78)
      # Pressed until the game ends: under Wine a key may be lost until the window is its
      # foreground one.
      deadline = Time.now + 30
      until Time.now > deadline || ended?(pid)
        WindowDriver.xdotool('key', '--window', window, 'Escape') rescue nil # the window may be gone
        sleep 0.5
      end
    end
    assert_equal 1, r.status, r.to_s
    assert_equal 'ArgumentError: the ship has no fuel', lines[0], lines.join("\n")
    assert_equal '', lines[1]
    assert_match(/\A  ruby\/game\.rb:9:in `explode'\z/, lines[2])
    assert_match(/\A  ruby\/game\.rb:3:in `update'\z/, lines[3])
    own = lines.index('Called from the kit and Ruby:')
    assert own, lines.join("\n")
    assert lines[2...own].reject(&:empty?).all? { |line| line.start_with?('  ruby/') }, lines.join("\n")
    assert_includes lines, 'Escape or closing the window ends the game.'
    refute lines.any? { |line| line.include?('eval:') }, 'the loader frames are left out'

    assert_includes r.stdout, "closing\n"
    refute_includes r.stdout, 'not reached'
    # Standard error holds the engine's report of an exception that ended the scripts.
    assert_match(/\AError starting Nimbrel\.\nthe ship has no fuel\n.*ruby\/game\.rb:9:in `explode'\n/, r.errors)
    report = File.read(File.join(r.dir, 'nimbrel-error.txt'))
    assert_match(/\ANimbrel error report, \d{4}-\d\d-\d\d .* UTC, Ruby 3\.1/, report)
    assert_includes report, "\n\nArgumentError: the ship has no fuel\n\n  ruby/game.rb:9:in `explode'\n  ruby/game.rb:3:in `update'\n"
  end

  # Closing the window ends the error screen too; with NIMBREL_ERROR_SCREEN=0 (as the tests'
  # harness sets) nothing waits: the report, the file and status 1 remain. A shipped game's file
  # names its scripts by their archive names and leaves the archive loader's frames out.
  def test_closing_the_window_or_no_screen
    r = run_failing_game('ruby/game.rb' => GAME) do |dir, pid, window|
      WindowDriver.wait_for(dir, 'nimbrel-error.txt')
      error_screen(window)
      WindowDriver.close_window(pid)
    end
    assert_equal 1, r.status, r.to_s
    game = Harness.make_dir(Harness.game("require_relative 'game'\nBroken.new(64, 64).run\n",
                                         load_extra: "require 'nimbrel'\n", files: { 'ruby/game.rb' => GAME }))
    r = Harness.run_in(Harness.pack(game))
    assert_equal 1, r.status, r.to_s
    assert File.exist?(File.join(r.dir, 'nimbrel-error.txt')), r.to_s
    report = File.read(File.join(r.dir, 'nimbrel-error.txt'))
    frames = report.lines.grep(/\A  /).map(&:strip)
    assert_equal ["ruby/game.rb:9:in `explode'", "ruby/game.rb:3:in `update'"], frames.first(2), report
    assert_match(/\Aruby\/execute\.rb:2:in /, frames[2], report)
    assert frames[3..].all? { |frame| frame.start_with?('nimbrel/') }, report
  end

  # `run` raises the mistake again once the screen is done: a game that rescues it goes on (and
  # may end as it likes), with the report file written.
  def test_a_game_may_rescue_the_mistake
    execute = "require_relative 'game'\nbegin\n  Broken.new(64, 64).run\nrescue ArgumentError => e\n" \
              "  puts \"rescued: \#{e.message}\"\nend\nputs 'after the game'\n"
    r = Harness.run_game(Harness.game(execute, load_extra: "require 'nimbrel'\n", files: { 'ruby/game.rb' => GAME }))
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "closing\nrescued: the ship has no fuel\nafter the game\n"
    assert_empty r.errors
    assert File.exist?(File.join(r.dir, 'nimbrel-error.txt')), r.to_s
  end

  # The screen fits any window: a long message wraps, a window narrower than a character still
  # gets the ground, a large one the text at twice the size.
  def test_the_screen_fits_any_window
    [[8, 8, false], [64, 20, true], [1216, 704, true]].each do |w, h, text|
      r = Harness.run_game(Harness.game(<<~RUBY, load_extra: "require 'nimbrel'\n"))
        error = (raise ArgumentError, 'no fuel ' * 60 rescue $!)
        NB.open_screen(#{w}, #{h})
        Nimbrel::ErrorReport.draw(error, 'hint')
        screen = NB::Image.get_screen
        lit = (0...#{w * h}).count { |i| screen.getbyte(i * 4) > 200 }
        puts "ground \#{screen.byteslice(0, 3).bytes.inspect} lit \#{lit.positive?}"
        NB.exit
      RUBY
      assert_equal 0, r.status, r.to_s
      assert_includes r.stdout, "ground [82, 15, 20] lit #{text}\n", [w, h].inspect
    end
  end

  # Where the game's folder cannot take the file (here a folder has its name), the report goes
  # to the temporary folder.
  def test_report_file_falls_back_to_the_temporary_folder
    temporary = Harness.make_dir
    r = Harness.run_game(Harness.game("require_relative 'game'\nBroken.new(64, 64).run\n", load_extra: "require 'nimbrel'\n",
                                      files: { 'ruby/game.rb' => GAME, 'nimbrel-error.txt/keep' => '' }),
                         env: { 'TMPDIR' => temporary })
    assert_equal 1, r.status, r.to_s
    assert_includes File.read(File.join(temporary, 'nimbrel-error.txt')), 'ArgumentError: the ship has no fuel'
  end

  LIVE = <<~'RUBY'
    class Live < Nimbrel::Game
      def setup
        @updates = 0
        puts 'setup'
        File.write('ready', '')
      end

      def update(dt)
        @updates += 1
        quit if File.exist?('stop') # the test's own way out: no input needed
      end
      def draw(alpha) = Nimbrel::Graphics.rect(0, 0, width, height, color: color)
      def reloaded = puts("reloaded, #{@updates > 0 ? 'state kept' : 'state lost'}")
      def color = COLOR
    end
  RUBY

  def live_game(color) = LIVE.sub('COLOR', color)

  # Rewrites a script so that its change shows whatever the file system's time resolution.
  def rewrite(dir, name, text)
    path = File.join(dir, name)
    later = File.mtime(path) + 2
    File.write(path, text)
    File.utime(later, later, path)
  end

  def wait_for_color(window, color, timeout: 30)
    deadline = Time.now + timeout
    loop do
      rows = screenshot(window)
      return rows if rows && near?(rows[160][240], color)
      raise "the window never showed #{color.inspect}" if Time.now > deadline
      sleep 0.1
    end
  end

  # A changed script is loaded again while the game runs: its methods change in place, the game
  # keeps its state, setup is not run again and reloaded is; the script that called run runs
  # again without starting a second game. A script that fails to load shows its error until it
  # is fixed, and the game goes on.
  def test_live_reload_while_the_game_runs
    execute = "File.write('executed', File.exist?('executed') ? 'again' : 'once')\nrequire_relative 'game'\n" \
              "Live.new(480, 320, max_fps: 30).run\n"
    dir = Harness.make_dir(Harness.game(execute, load_extra: "require 'nimbrel'\n",
                                        files: { 'ruby/game.rb' => live_game('[1.0, 0.0, 0.0]') }))
    broken = nil
    r = Harness.run_in(dir, env: WindowDriver.env.merge(ERROR_SCREEN)) do |pid|
      WindowDriver.wait_for(dir, 'ready')
      window = WindowDriver.window_of(pid)
      wait_for_color(window, [255, 0, 0])
      rewrite(dir, 'ruby/game.rb', live_game('[0.0, 1.0, 0.0]'))
      wait_for_color(window, [0, 255, 0])
      rewrite(dir, 'ruby/execute.rb', execute + "# changed\n")
      deadline = Time.now + 30
      sleep 0.05 until File.read(File.join(dir, 'executed')) == 'again' || Time.now > deadline
      rewrite(dir, 'ruby/game.rb', live_game('[0.0, 0.0, 1.0'))
      broken = read_text(error_screen(window), 6, 6, 78)
      rewrite(dir, 'ruby/game.rb', live_game('[0.0, 0.0, 1.0]'))
      wait_for_color(window, [0, 0, 255])
      WindowDriver.mark(dir, 'stop')
    end
    assert_equal 0, r.status, r.to_s
    assert_equal 'again', File.read(File.join(dir, 'executed'))
    assert_equal 1, r.stdout.scan(/^setup$/).size, r.stdout
    assert_equal 1, r.stdout.scan(/^Video info:$/).size, 'one window'
    assert_equal ["Reloaded ruby/game.rb", "reloaded, state kept", "Reloaded ruby/execute.rb", "reloaded, state kept",
                  "Reloaded ruby/game.rb", "reloaded, state kept"], r.stdout.lines.map(&:chomp).grep(/\A[Rr]eloaded/)
    assert_match(/\ASyntaxError: /, broken[0], broken.join("\n"))
    assert broken.any? { |line| line.start_with?('Fix ruby/game.rb and save it: the game goes on.') }, broken.join("\n")
    assert_match(/\AError loading ruby\/game\.rb again\.\n.*syntax error/m, r.errors)
  end

  # Off in a player's download (the game's scripts come from its archive) and with
  # NIMBREL_RELOAD=0; on in development.
  def test_live_reload_is_for_development
    game = Harness.game(%(puts "reload \#{Nimbrel::LiveReload.on?}"\n), load_extra: "require 'nimbrel'\n")
    dir = Harness.make_dir(game)
    assert_equal "reload true\n", Harness.run_in(dir).stdout.lines.last
    assert_equal "reload false\n", Harness.run_in(dir, env: { 'NIMBREL_RELOAD' => '0' }).stdout.lines.last
    assert_equal "reload false\n", Harness.run_in(Harness.pack(dir)).stdout.lines.last
  end
end
