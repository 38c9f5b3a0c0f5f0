# The GL module inside the real engine: a screen opened by NB.open_screen, drawn through GL
# and read back with GL.ReadPixels. Every check runs in one engine process; the script reports
# each result (or the exception's class and message) and the cases are compared here.
require 'harness'

class GLModuleTest < Minitest::Test
  W = 96
  H = 64

  DISPATCHER_ERRORS = [
    %w[TypeError type\ mismatch:Integer], ['RuntimeError', 'glVertex vertex num error!:1'],
    ['ArgumentError', 'arg length:2'], ['ArgumentError', 'array length:2'], ['ArgumentError', 'array length:4'],
    ['ArgumentError', 'array length:5'], ['TypeError', 'type mismatch:Float'],
    ['ArgumentError', 'array length:3'], ['ArgumentError', 'array length:3'], ['TypeError', 'type mismatch:Integer'],
    ['RangeError', "integer 4294967295 too big to convert to `int'"]
  ].freeze

  # [name, script expression, expected value]; `px(x, y)` reads one pixel as [r, g, b].
  CASES = [
    # The projection of NB.open_screen: one unit per pixel, origin at the bottom-left corner.
    ['pixel-exact points', <<~RUBY, [[255, 0, 0], [0, 255, 0], [0, 0, 255], [0, 0, 0]]],
      clear
      GL.Begin(GL::POINTS)
      GL.Color3ub(255, 0, 0); GL.Vertex2f(0.5, 0.5)
      GL.Color3ub(0, 255, 0); GL.Vertex2f(#{W} - 0.5, #{H} - 0.5)
      GL.Color3ub(0, 0, 255); GL.Vertex2i(17, 9)
      GL.End
      [px(0, 0), px(#{W - 1}, #{H - 1}), px(17, 9), px(1, 1)]
    RUBY
    ['a unit rectangle covers one pixel', <<~RUBY, [[255, 255, 255], [0, 0, 0], [0, 0, 0]]],
      clear; GL.Color3f(1, 1, 1); GL.Rectd(10, 20, 11, 21)
      [px(10, 20), px(11, 20), px(10, 21)]
    RUBY
    ['projection and viewport state', <<~RUBY, [[0.0, 0.0, W.to_f, H.to_f], [2, 2, -1, -1, -1]]],
      m = GL.GetDoublev(GL::PROJECTION_MATRIX)
      [GL.GetDoublev(GL::VIEWPORT), [m[0][0] * #{W}, m[1][1] * #{H}, m[2][2], m[3][0], m[3][1]].map(&:round)]
    RUBY
    ['colour variants', <<~RUBY, [[255, 0, 0], [0, 0, 0], [255, 255, 0], [0, 255, 255], [10, 20, 30]]],
      [-> { GL.Color3d(1, 0, 0) }, -> { GL.Color3ub(256, 0, 0) }, -> { GL.Color([1, 1, 0]) },
       -> { GL.Color(0, 1, 1, 1) }, -> { GL.Color4ub(10, 20, 30, 255) }].map do |set|
        clear; set.call; GL.Rectd(0, 0, #{W}, #{H}); px(40, 30)
      end
    RUBY
    ['translate, rotate and both matrix forms', <<~RUBY, [true] * 4],
      [-> { GL.Translate(20, 30, 0) }, -> { GL.Rotate(0, 0, 0, 1); GL.Translated(20, 30, 0) },
       -> { GL.LoadMatrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [20, 30, 0, 1]]) },
       -> { GL.LoadMatrix([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 30, 0, 1]) }].map do |transform|
        clear; GL.LoadIdentity; transform.call; GL.Color3f(1, 1, 1); GL.Rectd(0, 0, 4, 4); GL.LoadIdentity
        px(22, 32) == [255, 255, 255] && px(2, 2) == [0, 0, 0]
      end
    RUBY
    ['rotation about the screen centre', <<~RUBY, [[255, 255, 255], [0, 0, 0]]],
      clear; GL.PushMatrix; GL.Translate(48, 32, 0); GL.Rotate(90, 0, 0, 1)
      GL.Color3f(1, 1, 1); GL.Rectd(10, 0, 14, 4); GL.PopMatrix
      [px(46, 44), px(60, 34)]
    RUBY
    ['display list', <<~RUBY, [1, [0, 0, 0], [0, 255, 0], 0]],
      clear
      list = GL.GenLists(1)
      GL.NewList(list, GL::COMPILE); GL.Color3ub(0, 255, 0); GL.Rectd(0, 0, 8, 8); GL.EndList
      before = px(4, 4)
      GL.CallList(list)
      result = [GL.IsList(list), before, px(4, 4)]
      GL.DeleteLists(list, 1)
      result << GL.IsList(list)
    RUBY
    ['scissor', <<~RUBY, [[255, 0, 0], [0, 0, 0]]],
      clear; GL.Enable(GL::SCISSOR_TEST); GL.Scissor(0, 0, 16, 16)
      GL.Color3f(1, 0, 0); GL.Rectd(0, 0, #{W}, #{H}); GL.Disable(GL::SCISSOR_TEST)
      [px(8, 8), px(20, 20)]
    RUBY
    ['blending', <<~RUBY, [true, 0, true]],
      GL.ClearColor(0, 0, 1, 1); GL.Clear(GL::COLOR_BUFFER_BIT); GL.ClearColor(0, 0, 0, 1)
      GL.Enable(GL::BLEND); GL.BlendFunc(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA)
      GL.Color4f(1, 0, 0, 0.5); GL.Rectd(0, 0, #{W}, #{H}); GL.Disable(GL::BLEND)
      r, g, b = px(40, 30)
      [(r - 128).abs <= 1, g, (b - 127).abs <= 1]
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
    ['state queries', <<~RUBY, [[0.25, 0.5, 0.75, 1.0], [0.0, 0.0, 1.0], [1.0, 1, 0.0, 0], [20.0], [0.5, 0.25, 1.0, 1.0], true]],
      GL.Color4f(0.25, 0.5, 0.75, 1); GL.Normal(0, 0, 1)
      GL.Enable(GL::LIGHTING); lit = [GL.GetDoublev(GL::LIGHTING), GL.IsEnabled(GL::LIGHTING)]
      GL.Disable(GL::LIGHTING); lit += [GL.GetDoublev(GL::LIGHTING), GL.IsEnabled(GL::LIGHTING)]
      GL.Material(GL::FRONT, GL::SHININESS, 20); GL.Material(GL::FRONT, GL::DIFFUSE, [0.5, 0.25, 1, 1])
      [GL.GetDoublev(GL::CURRENT_COLOR), GL.GetDoublev(GL::CURRENT_NORMAL), lit,
       GL.GetMaterial(GL::FRONT, GL::SHININESS), GL.GetMaterial(GL::FRONT, GL::DIFFUSE),
       GL.GetString(GL::VENDOR).is_a?(String) && !GL.GetString(GL::VENDOR).empty?]
    RUBY
    ['GetDouble only where GL is included', <<~RUBY, ['NoMethodError', [0.0, 0.0, W.to_f, H.to_f]]],
      [(GL.GetDouble(GL::VIEWPORT) rescue $!.class.name), Object.new.extend(GL).instance_eval { GetDouble(GL::VIEWPORT) }]
    RUBY
    # Errors a script can make: class and message, and the engine carries on.
    ['dispatcher errors', <<~RUBY, DISPATCHER_ERRORS],
      [-> { GL.Vertex(5) }, -> { GL.Vertex([1]) }, -> { GL.Color(1, 0) }, -> { GL.Color([1, 0]) },
       -> { GL.Normal([0, 0, 1, 0]) }, -> { GL.TexCoord([0.5, 0.5, 0.0, 1.0, 2.0]) }, -> { GL.RasterPos(1.5) },
       -> { GL.TexEnv(GL::TEXTURE_ENV, GL::TEXTURE_ENV_COLOR, [1, 1, 1]) }, -> { GL.Fog(GL::FOG_COLOR, [0.5, 0.5, 0.5]) },
       -> { GL.ClipPlane(GL::CLIP_PLANE0, 1) }, -> { GL.Clear(0xFFFFFFFF) }].map do |call|
        call.call
        :no_error
      rescue StandardError => e
        [e.class.name, e.message]
      end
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
