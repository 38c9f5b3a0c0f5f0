# The GL module inside the real engine: the projection, viewport and depth buffer that
# NB.open_screen sets up, drawn through GL and read back with GL.ReadPixels, and calls before any
# screen. The drawing functions, state and errors themselves are tests/unit/gl_render_test.cpp's.
# Every check runs in one engine process; the script reports each result (or the exception's
# class and message) and the cases are compared here.
require 'harness'

class GLModuleTest < Minitest::Test
  W = 96
  H = 64

  # [name, script expression, expected value]; `px(x, y)` reads one pixel as [r, g, b].
  CASES = [
    # The projection of NB.open_screen (one unit per pixel from the bottom-left corner; points
    # landing on their pixels are screen_test.rb's) and the viewport it leaves.
    ['a unit rectangle covers one pixel', <<~RUBY, [[255, 255, 255], [0, 0, 0], [0, 0, 0]]],
      clear; GL.Color3f(1, 1, 1); GL.Rectd(10, 20, 11, 21)
      [px(10, 20), px(11, 20), px(10, 21)]
    RUBY
    ['projection and viewport state', <<~RUBY, [[0.0, 0.0, W.to_f, H.to_f], [2, 2, -1, -1, -1]]],
      m = GL.GetDoublev(GL::PROJECTION_MATRIX)
      [GL.GetDoublev(GL::VIEWPORT), [m[0][0] * #{W}, m[1][1] * #{H}, m[2][2], m[3][0], m[3][1]].map(&:round)]
    RUBY
    ['depth test', <<~RUBY, [[255, 0, 0], [0, 255, 0]]],
      GL.Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT)
      GL.MatrixMode(GL::PROJECTION); GL.PushMatrix; GL.LoadIdentity; GL.Ortho(0, #{W}, 0, #{H}, -1, 1)
      GL.MatrixMode(GL::MODELVIEW)
      GL.Enable(GL::DEPTH_TEST); GL.DepthFunc(GL::LESS)
      GL.Color3f(1, 0, 0)
      GL.Begin(GL::QUADS); [[0, 0], [40, 0], [40, 40], [0, 40]].each { |x, y| GL.Vertex(x, y, 0.5) }; GL.End
      GL.Color3f(0, 1, 0)
      GL.Begin(GL::QUADS); [[20, 20], [60, 20], [60, 60], [20, 60]].each { |x, y| GL.Vertex([x, y, -0.5]) }; GL.End
      GL.Disable(GL::DEPTH_TEST)
      GL.MatrixMode(GL::PROJECTION); GL.PopMatrix; GL.MatrixMode(GL::MODELVIEW)
      [px(30, 30), px(50, 50)]
    RUBY
    ['no OpenGL error left behind', 'GL.GetError', 0],
  ].freeze

  # Before NB.open_screen there is no OpenGL context: calls do nothing, queries give zeros,
  # and the one query with no text raises, but nothing crashes.
  def test_calls_before_the_screen_is_open
    script = <<~RUBY
      results = [GL.Clear(GL::COLOR_BUFFER_BIT), GL.GetDoublev(GL::VIEWPORT), GL.GetDoublev(GL::MODELVIEW_MATRIX)[3],
                 GL.IsEnabled(GL::BLEND), GL.GenLists(1), GL.GetPolygonStipple.bytesize, GL.GetMaterial(GL::FRONT, GL::DIFFUSE),
                 (GL.GetString(GL::VENDOR) rescue $!.class.name)]
      puts 'RESULTS ' + results.inspect
    RUBY
    result = Harness.run_game(Harness.game(script))
    assert_equal 0, result.status, result.to_s
    assert_includes result.stdout,
                    'RESULTS [nil, [0.0, 0.0, 0.0, 0.0], [0.0, 0.0, 0.0, 0.0], 0, 0, 128, [0.0, 0.0, 0.0, 0.0], "ArgumentError"]',
                    result.to_s
  end

  def test_drawing_state_and_errors_in_the_engine
    script = +<<~RUBY
      NB.open_screen(#{W}, #{H}, depth: 16)
      GL.Viewport(0, 0, #{W}, #{H})
      def clear = GL.Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT)
      def px(x, y) = GL.ReadPixels(x, y, 1, 1, GL::RGB, GL::UNSIGNED_BYTE).bytes
      results = []
    RUBY
    CASES.each_with_index do |(_, code, _), i|
      script << "results[#{i}] = begin\n#{code}\nrescue Exception => e\n  [:raised, e.class.name, e.message]\nend\n"
    end
    script << "puts 'RESULTS ' + [Marshal.dump(results)].pack('m0')\n"
    result = Harness.run_game(Harness.game(script))
    assert_equal 0, result.status, result.to_s
    line = result.stdout.lines.find { |l| l.start_with?('RESULTS ') }
    refute_nil line, result.to_s
    results = Marshal.load(line.split(' ', 2)[1].strip.unpack1('m0'))
    CASES.each_with_index do |(name, _, expected), i|
      assert_equal expected, results[i], name
    end
  end
end
