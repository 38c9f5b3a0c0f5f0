# NB.open_screen on a real X display: the video report, the caption, the size globals, the
# projection (drawn and read back), failed modes and bad arguments.
require 'harness'
require 'window_driver'

class ScreenTest < Minitest::Test
  H = Harness
  D = WindowDriver

  def run_game(execute, **options, &block)
    dir = H.make_dir(H.game(D::GAME_HELPERS + execute))
    H.run_in(dir, env: D.env, **options) { |pid| block&.call(dir, pid) }
  end

  def native_size(stdout)
    stdout[/^Detecting native resolution as: (\d+)x(\d+)$/] or flunk stdout
    [$1.to_i, $2.to_i]
  end

  def report(size, depth: 0, stencil: 0)
    "Video info:\n\t#{size.join('x')} resolution.\n\tR8 G8 B8 A0 color buffer.\n" \
      "\t#{depth} bit depth buffer.\n\t#{stencil} bit stencil buffer.\n\tDouble buffered.\n" \
      "\t0 multisamples.\n\tVBL sync off.\n"
  end

  def test_desktop_size_screen_with_defaults
    names = []
    r = run_game(<<~'RUBY') do |dir, pid|
      puts "before #{[NB.screen_w, NB.screen_h].inspect}"
      NB.open_screen(0, 0)
      puts "after #{[NB.screen_w, NB.screen_h].inspect}"
      mark 'ready'
      wait_for 'checked'
    RUBY
      D.wait_for(dir, 'ready')
      names << D.window_name(D.window_of(pid))
      D.mark(dir, 'checked')
    end
    assert_equal 0, r.status, r.to_s
    native = native_size(r.stdout)
    assert_equal [1280, 1024], native, 'the Xvfb screen'
    assert_equal "Nimbrel loaded, starting game code.\nbefore [-1, -1]\n#{report(native)}after #{native.inspect}\n",
                 r.stdout.lines.drop(2).join
    assert_equal ['Nimbrel'], names
  end

  def test_settings_reach_the_report_and_the_caption_is_set_before_the_size
    names = []
    r = run_game(<<~'RUBY') do |dir, pid|
      NB.open_screen(320.9, 200.2, :depth => 24, :stencil => 8, :vbl_sync => 0, :name => 'Screen test')
      puts "size #{[NB.screen_w, NB.screen_h].inspect}"
      mark 'ready'
      wait_for 'named'
      begin
        NB.open_screen('wide', 200, :name => 'Renamed')
      rescue TypeError => e
        puts "bad size: #{e.class}"
      end
      puts "size #{[NB.screen_w, NB.screen_h].inspect}"
      mark 'renamed'
      wait_for 'checked'
    RUBY
      D.wait_for(dir, 'ready')
      window = D.window_of(pid)
      names << D.window_name(window)
      D.mark(dir, 'named')
      D.wait_for(dir, 'renamed')
      names << D.window_name(window)
      D.mark(dir, 'checked')
    end
    assert_equal 0, r.status, r.to_s
    game = r.stdout.lines.drop(3).join
    # The platform grants no swap control; the line still reports what was granted.
    assert_match(/\A#{Regexp.escape(report([320, 200], depth: 24, stencil: 8).sub("\tVBL sync off.\n", ''))}\tVBL sync (on|off)\.\n/,
                 game)
    assert_equal ["size [320, 200]\n", "bad size: TypeError\n", "size [320, 200]\n"], game.lines.last(3)
    assert_equal 1, r.stdout.scan('Video info:').size
    assert_equal ['Screen test', 'Renamed'], names
  end

  def test_failed_modes_raise_and_keep_the_sizes
    r = run_game(<<~'RUBY')
      def attempt(*args)
        NB.open_screen(*args)
        puts "opened #{[NB.screen_w, NB.screen_h].inspect}"
      rescue RuntimeError => e
        puts "#{e.message.inspect} #{[NB.screen_w, NB.screen_h].inspect}"
      end
      attempt(320, 200, :depth => 64)
      attempt(320, 200, nil)
      attempt(-1, 200)
      attempt(100_000, 200)
      # Sides X11 would take as 0 (16 bits), which would end the process.
      attempt(65_536, 200)
      attempt(200, 131_072)
    RUBY
    assert_equal 0, r.status, r.to_s
    lines = r.stdout.lines.drop(3)
    assert_match(/\A"SDL_error: [^\n]+\\n" \[-1, -1\]\n\z/, lines[0], 'an unobtainable depth buffer')
    assert_equal [*report([320, 200]).lines, "opened [320, 200]\n",
                  "\"SDL_error: Invalid width or height\\n\" [320, 200]\n"], lines[1..10]
    assert_match(/\A"SDL_error: [^\n]+\\n" \[320, 200\]\n\z/, lines[11])
    assert_equal ["\"SDL_error: Invalid width or height\\n\" [320, 200]\n"] * 2, lines[12..13]
    assert_equal 14, lines.size
  end

  def test_bad_arguments_raise_before_any_mode_is_set
    r = run_game(<<~'RUBY')
      [
        [ArgumentError, [320]],
        [ArgumentError, [320, 200, {}, 1]],
        [TypeError, [320, 200, [1]]],
        [TypeError, [320, 200, 'fullscreen']],
        [TypeError, [320, 200, { :name => false }]],
        [TypeError, [320, 200, { :name => :title }]],
        [TypeError, [320, 200, { :depth => 'deep' }]],
        [TypeError, [320, 200, { :stencil => [8] }]],
        [TypeError, ['320', 200]],
        [TypeError, [320, nil]],
        [RangeError, [2**40, 200]],
      ].each do |error, args|
        begin
          NB.open_screen(*args)
          puts "no error for #{args.inspect}"
        rescue error
        rescue Exception => e
          puts "#{e.class} for #{args.inspect}"
        end
      end
      puts "sizes #{[NB.screen_w, NB.screen_h].inspect}"
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_equal "sizes [-1, -1]\n", r.stdout.lines.drop(3).join
  end

  # Script code run by the table's lookups or by the conversions (a default block, to_int,
  # to_str) may release SDL through NB.exit: the call then raises instead of reaching SDL.
  SHUT_DOWN_DURING_THE_CALL = {
    'table default' => 'NB.open_screen(64, 48, Hash.new { NB.exit; nil })',
    'depth' => 'NB.open_screen(64, 48, :depth => releasing(16))',
    'vbl_sync default' => 'NB.open_screen(64, 48, Hash.new { |_, key| NB.exit if key == :vbl_sync })',
    'name' => 'NB.open_screen(64, 48, :name => releasing("title"))',
    'width' => 'NB.open_screen(releasing(64), 48)',
    'height' => 'NB.open_screen(64, releasing(48))'
  }.freeze

  def test_video_released_by_script_code_inside_the_call
    SHUT_DOWN_DURING_THE_CALL.each do |name, call|
      r = run_game(<<~RUBY)
        def releasing(value)
          o = Object.new
          o.define_singleton_method(:to_int) { NB.exit; value }
          o.define_singleton_method(:to_str) { NB.exit; value }
          o
        end
        begin
          #{call}
          puts 'opened'
        rescue RuntimeError => e
          puts "\#{e.class}: \#{e.message}"
        end
      RUBY
      assert_equal 0, r.status, "#{name}\n#{r}"
      assert_equal "RuntimeError: SDL_error: Video subsystem has been shut down\n", r.stdout.lines.last, name
    end
  end

  def test_size_readers
    r = run_game(<<~'RUBY')
      require 'minitest/autorun'
      class SizeReadersTest < Minitest::Test
        def test_sizes_before_and_after_screens
          native = [NB.native_w, NB.native_h]
          assert_equal [-1, -1], [NB.screen_w, NB.screen_h]
          NB.open_screen(320, 200)
          assert_equal [320, 200], [NB.screen_w, NB.screen_h]
          NB.open_screen(640, 480, :fullscreen => true, :depth => 16)
          assert_equal [640, 480], [NB.screen_w, NB.screen_h]
          assert_equal native, [NB.native_w, NB.native_h]
          puts "native #{native.inspect}"
        end

        def test_readers_are_not_private_methods_of_includers
          game = Class.new do
            include NB
            def width = screen_w
            def swap = swap_buffers
          end.new
          assert_raises(NameError) { game.width }
          assert_nil game.swap
          %i[screen_w screen_h native_w native_h].each do |reader|
            refute_includes NB.private_instance_methods, reader
            assert_includes NB.singleton_methods, reader
          end
          %i[swap_buffers show_mouse= grab_mouse= open_screen set_gamma exit].each do |function|
            assert_includes NB.private_instance_methods, function
          end
        end
      end
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_match(/2 runs, \d+ assertions, 0 failures, 0 errors/, r.stdout)
    assert_includes r.stdout, "native #{native_size(r.stdout).inspect}\n"
  end

  # Points drawn at the corners and at a pixel's centre land on those pixels and no others, at
  # any size and after a new mode.
  def test_projection_is_pixel_exact
    r = run_game(<<~'RUBY')
      def lit_pixels(w, h)
        GL.ClearColor(0, 0, 0, 1)
        GL.Clear(GL::COLOR_BUFFER_BIT)
        GL.Color3ub(255, 0, 0)
        GL.Begin(GL::POINTS)
        GL.Vertex2i(0, 0)
        GL.Vertex2f(17.5, 9.5) # a pixel's centre
        GL.Vertex2i(w - 1, h - 1)
        GL.End
        pixels = GL.ReadPixels(0, 0, w, h, GL::RGBA, GL::UNSIGNED_BYTE).unpack('N*')
        pixels.each_index.select { |i| pixels[i] == 0xFF0000FF }.map { |i| [i % w, i / w] }
      end
      [[64, 48], [37, 23], [201, 150]].each do |w, h|
        NB.open_screen(w, h)
        # The screen leaves the viewport to the game, and a resized window's buffers follow
        # its new size from the next frame on.
        GL.Viewport(0, 0, w, h)
        NB.swap_buffers
        puts "#{w}x#{h}: #{lit_pixels(w, h).inspect} #{GL.GetDoublev(GL::MATRIX_MODE) == GL::MODELVIEW}"
        puts GL.GetDoublev(GL::PROJECTION_MATRIX).flatten.map { |v| v.round(6) }.inspect
      end
    RUBY
    assert_equal 0, r.status, r.to_s
    lines = r.stdout.lines.grep_v(/^(Video info:|\t)/).drop(3)
    [[64, 48], [37, 23], [201, 150]].each_with_index do |(w, h), i|
      assert_equal "#{w}x#{h}: #{[[0, 0], [17, 9], [w - 1, h - 1]].inspect} true\n", lines[2 * i]
      ortho = [2.0 / w, 0, 0, 0, 0, 2.0 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1].map { |v| v.to_f.round(6) }
      assert_equal "#{ortho.inspect}\n", lines[2 * i + 1]
    end
  end
end
