# Client-side vertex arrays and evaluators inside the engine: retained Strings survive
# collection and compaction, draws that would read past a String are refused, control points
# flatten and pad as documented.
require 'harness'

class GlDataArraysTest < Minitest::Test
  include Harness::InEngine

  IN_ENGINE = <<~'RUBY'
    NB.open_screen(64, 64, {})

    module Scene
      module_function

      def clear
        GL.ClearColor(0, 0, 0, 1)
        GL.Clear(GL::COLOR_BUFFER_BIT)
        GL.Color3ub(255, 255, 255)
      end

      def pixel(x, y) = GL.ReadPixels(x, y, 1, 1, GL::RGB, GL::UNSIGNED_BYTE).unpack('C*')

      # Compacts with every movable object moved, then reuses freed memory with junk.
      def shake
        GC.start
        GC.verify_compaction_references(toward: :empty)
        Array.new(2000) { |i| [i * 1e9, -i * 1e9, 7e30].pack('f*') * 2 }
      end

      def reset_arrays
        [GL::VERTEX_ARRAY, GL::NORMAL_ARRAY, GL::COLOR_ARRAY, GL::INDEX_ARRAY,
         GL::TEXTURE_COORD_ARRAY, GL::EDGE_FLAG_ARRAY].each { |cap| GL.DisableClientState(cap) }
      end

      # Window positions of the points OpenGL produces while `block` draws, read in feedback mode.
      def feedback_points(values = 512)
        buffer = GL.FeedbackBuffer(values, GL::GL_3D)
        GL.RenderMode(GL::FEEDBACK)
        yield
        count = GL.RenderMode(GL::RENDER)
        floats = buffer.unpack('f*')[0, count]
        points = []
        until floats.empty?
          token = floats.shift.to_i
          case token
          when GL::POINT_TOKEN then points << floats.shift(3)
          when GL::LINE_TOKEN, GL::LINE_RESET_TOKEN then points << [token, floats.shift(3), floats.shift(3)]
          else flunk "unexpected feedback token #{token}"
          end
        end
        points
      end
    end

    class VertexArrayTest < Minitest::Test
      def setup
        Scene.reset_arrays
        Scene.clear
      end

      def teardown
        Scene.reset_arrays
        assert_equal 0, GL.GetError
      end

      def give_triangle
        # 12 bytes: short enough to live inside the String object itself, which compaction moves
        # unless it is pinned.
        GL.VertexPointer(2, GL::SHORT, 0, [0, 0, 40, 0, 0, 40].pack('s*'))
      end

      def test_triangle_from_a_dropped_string_after_collection_and_compaction
        give_triangle
        GL.EnableClientState(GL::VERTEX_ARRAY)
        Scene.shake
        GL.DrawArrays(GL::TRIANGLES, 0, 3)
        assert_equal [255, 255, 255], Scene.pixel(5, 5)
        assert_equal [0, 0, 0], Scene.pixel(30, 30)
      end

      def test_triangles_under_gc_stress
        GC.stress = true
        begin
          2.times do |i|
            GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 40, 0, 0, 40].map { |v| v + i }.pack('f*'))
            GL.ColorPointer(3, GL::UNSIGNED_BYTE, 0, "\x00\xFF\x00".b * 3)
            GL.EnableClientState(GL::VERTEX_ARRAY)
            GL.EnableClientState(GL::COLOR_ARRAY)
            GL.DrawArrays(GL::TRIANGLES, 0, 3)
          end
        ensure
          GC.stress = false
        end
        assert_equal [0, 255, 0], Scene.pixel(5, 5)
      end

      def test_pointer_strings_are_frozen_and_must_be_strings
        data = [0, 0, 1, 0, 0, 1].pack('f*')
        GL.VertexPointer(2, GL::FLOAT, 0, data)
        assert data.frozen?
        assert_raises(FrozenError) { data << 'x' }
        assert_raises(TypeError) { GL.VertexPointer(2, GL::FLOAT, 0, [0.0, 1.0]) }
        assert_raises(TypeError) { GL.ColorPointer(3, GL::FLOAT, 0, nil) }
      end

      def test_draw_elements_with_byte_and_short_indices
        GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 40, 0, 40, 40, 0, 40].pack('f*'))
        GL.EnableClientState(GL::VERTEX_ARRAY)
        GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_BYTE, [0, 1, 2].pack('C*'))
        assert_equal [[255, 255, 255], [0, 0, 0]], [Scene.pixel(35, 5), Scene.pixel(5, 35)]
        Scene.clear
        GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_SHORT, [0, 2, 3].pack('S*'))
        assert_equal [[0, 0, 0], [255, 255, 255]], [Scene.pixel(35, 5), Scene.pixel(5, 35)]
        Scene.clear
        GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_INT, [0, 1, 3].pack('L*') + 'extra')
        assert_equal [255, 255, 255], Scene.pixel(5, 5)
      end

      def test_array_element_between_begin_and_end
        give_triangle
        GL.EnableClientState(GL::VERTEX_ARRAY)
        GL.Begin(GL::TRIANGLES)
        3.times { |i| GL.ArrayElement(i) }
        GL.End()
        assert_equal [255, 255, 255], Scene.pixel(5, 5)
      end

      def test_interleaved_arrays_keep_their_string
        GL.InterleavedArrays(GL::C4UB_V2F, 0,
                             [[255, 0, 0, 255, 0, 0], [255, 0, 0, 255, 40, 0], [255, 0, 0, 255, 0, 40]]
                               .map { |v| v.pack('C4f2') }.join)
        # The color array stays in the interleaved String after the vertex array moves on.
        GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 40, 0, 0, 40].pack('f*'))
        Scene.shake
        GL.DrawArrays(GL::TRIANGLES, 0, 3)
        assert_equal [255, 0, 0], Scene.pixel(5, 5)

        data = [0, 0, 255, 255, 0, 0].pack('C4f2') * 3
        GL.InterleavedArrays(GL::C4UB_V2F, 0, data)
        assert data.frozen?
        assert_equal 1, GL.IsEnabled(GL::COLOR_ARRAY)
      end

      # Every draw that would read past a String (or from an array given no String) raises
      # ArgumentError before OpenGL is called: nothing is drawn.
      def test_out_of_bounds_draws_are_refused
        three = [0, 0, 40, 0, 0, 40].pack('f*')
        vertices = -> { GL.VertexPointer(2, GL::FLOAT, 0, three); GL.EnableClientState(GL::VERTEX_ARRAY) }
        within_begin = lambda do |&draw|
          GL.Begin(GL::TRIANGLES)
          draw.call
        ensure
          GL.End()
        end
        cases = {
          'one vertex too many' => [vertices, -> { GL.DrawArrays(GL::TRIANGLES, 0, 4) }, /vertex array too short for index 3/],
          'shifted by one' => [vertices, -> { GL.DrawArrays(GL::TRIANGLES, 1, 3) }, /vertex array too short/],
          'negative first' => [vertices, -> { GL.DrawArrays(GL::TRIANGLES, -1, 3) }, /negative first:-1/],
          'byte index past the end' => [vertices, -> { GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_BYTE, "\x00\x01\x03") }, /too short for index 3/],
          'largest unsigned index' => [vertices, -> { GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_INT, [0, 1, 0xFFFFFFFF].pack('L*')) }, /too short for index 4294967295/],
          'indices String short' => [vertices, -> { GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_SHORT, [0, 1].pack('S*')) }, /\Astring length:4\z/],
          'array element past the end' => [vertices, -> { within_begin.call { GL.ArrayElement(3) } }, /too short for index 3/],
          'negative array element' => [vertices, -> { within_begin.call { GL.ArrayElement(-1) } }, /negative index:-1/],
          'stride past the end' => [-> { GL.VertexPointer(2, GL::FLOAT, 12, three); GL.EnableClientState(GL::VERTEX_ARRAY) },
                                    -> { GL.DrawArrays(GL::TRIANGLES, 0, 3) }, /vertex array too short/],
          'short color array' => [-> { vertices.call; GL.ColorPointer(3, GL::UNSIGNED_BYTE, 0, "\xFF".b * 6); GL.EnableClientState(GL::COLOR_ARRAY) },
                                  -> { GL.DrawArrays(GL::TRIANGLES, 0, 3) }, /color array too short/],
          'short interleaved String' => [-> { GL.InterleavedArrays(GL::C4UB_V2F, 0, [255, 0, 0, 255, 0, 0].pack('C4f2') * 2) },
                                         -> { GL.DrawArrays(GL::TRIANGLES, 0, 3) }, /too short for index 2/],
          'enabled array never given data' => [-> { vertices.call; GL.EnableClientState(GL::EDGE_FLAG_ARRAY) },
                                               -> { GL.DrawArrays(GL::TRIANGLES, 0, 3) }, /edge flag array holds no String/],
          'array enabled through Enable' => [-> { vertices.call; GL.Enable(GL::INDEX_ARRAY) },
                                             -> { GL.DrawArrays(GL::TRIANGLES, 0, 3) }, /index array holds no String/],
          'array only later OpenGL versions read' => [-> { vertices.call; GL.Enable(0x8457) },
                                                      -> { GL.DrawArrays(GL::TRIANGLES, 0, 3) }, /fog coordinate array holds no String/],
        }
        cases.each do |name, (prepare, draw, message)|
          Scene.reset_arrays
          GL.Disable(0x8457)
          Scene.clear
          prepare.call
          error = assert_raises(ArgumentError, name) { draw.call }
          assert_match message, error.message, name
          assert_equal [0, 0, 0], Scene.pixel(5, 5), name
          assert_equal 0, GL.GetError, name
        end
        GL.Disable(0x8457)
      end

      def test_in_bounds_edges_are_drawn
        GL.VertexPointer(2, GL::FLOAT, 12, [0, 0, 0, 40, 0, 0, 0, 40].pack('f*'))
        GL.EnableClientState(GL::VERTEX_ARRAY)
        GL.DrawArrays(GL::TRIANGLES, 0, 3)
        assert_equal [255, 255, 255], Scene.pixel(5, 5), 'the last element ends exactly at the end'
        GL.DrawArrays(GL::TRIANGLES, 0, 0)
        GL.DrawElements(GL::TRIANGLES, 0, GL::UNSIGNED_BYTE, '')
      end

      # A popped client attribute can point OpenGL back at a String the binding has let go.
      def test_pointer_restored_by_the_attribute_stack_is_refused
        GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 40, 0, 0, 40].pack('f*'))
        GL.EnableClientState(GL::VERTEX_ARRAY)
        GL.PushClientAttrib(GL::CLIENT_VERTEX_ARRAY_BIT)
        GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 20, 0, 0, 20].pack('f*'))
        GL.PopClientAttrib()
        Scene.shake
        error = assert_raises(ArgumentError) { GL.DrawArrays(GL::TRIANGLES, 0, 3) }
        assert_match(/vertex array holds no String/, error.message)
      end

      def test_refused_pointer_call_keeps_the_old_string
        GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 40, 0, 0, 40].pack('f*'))
        GL.VertexPointer(5, GL::FLOAT, 0, 'x' * 64)
        assert_equal GL::INVALID_VALUE, GL.GetError
        GL.EnableClientState(GL::VERTEX_ARRAY)
        Scene.shake
        GL.DrawArrays(GL::TRIANGLES, 0, 3)
        assert_equal [255, 255, 255], Scene.pixel(5, 5)
      end

      # OpenGL answers stride queries with 16 bits but draws with the whole stride: larger
      # strides are refused before OpenGL gets them, and the arrays stay as they were. Mesa
      # keeps a negative stride although it reports INVALID_VALUE, and read before the String.
      def test_strides_opengl_would_misreport_are_refused
        data = ("\0" * 152).b
        too_large = /\Astride too large:\d+ \(at most 32767\)\z/
        negative = /\Anegative stride:-\d+\z/
        calls = {
          'VertexPointer' => [too_large, -> { GL.VertexPointer(3, GL::FLOAT, 65_548, data) }],
          'NormalPointer' => [too_large, -> { GL.NormalPointer(GL::FLOAT, 32_768, data) }],
          'ColorPointer' => [too_large, -> { GL.ColorPointer(4, GL::UNSIGNED_BYTE, 2**28, data) }],
          'IndexPointer' => [too_large, -> { GL.IndexPointer(GL::SHORT, 65_536, data) }],
          'TexCoordPointer' => [too_large, -> { GL.TexCoordPointer(2, GL::FLOAT, 2**31 - 1, data) }],
          'EdgeFlagPointer' => [too_large, -> { GL.EdgeFlagPointer(40_000, data) }],
          'InterleavedArrays' => [too_large, -> { GL.InterleavedArrays(GL::C4F_N3F_V3F, 2**28, data) }],
          'VertexPointer, negative' => [negative, -> { GL.VertexPointer(3, GL::FLOAT, -2**31, data) }],
          'NormalPointer, negative' => [negative, -> { GL.NormalPointer(GL::FLOAT, -12, data) }],
          'ColorPointer, negative' => [negative, -> { GL.ColorPointer(4, GL::UNSIGNED_BYTE, -4, data) }],
          'IndexPointer, negative' => [negative, -> { GL.IndexPointer(GL::SHORT, -2, data) }],
          'TexCoordPointer, negative' => [negative, -> { GL.TexCoordPointer(2, GL::FLOAT, -65_536, data) }],
          'EdgeFlagPointer, negative' => [negative, -> { GL.EdgeFlagPointer(-1, data) }],
          'InterleavedArrays, negative' => [negative, -> { GL.InterleavedArrays(GL::C4F_N3F_V3F, -40, data) }],
        }
        calls.each do |name, (message, call)|
          Scene.reset_arrays
          Scene.clear
          GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 40, 0, 0, 40].pack('f*'))
          GL.EnableClientState(GL::VERTEX_ARRAY)
          error = assert_raises(ArgumentError, name) { call.call }
          assert_match(message, error.message, name)
          %i[NORMAL_ARRAY COLOR_ARRAY INDEX_ARRAY TEXTURE_COORD_ARRAY EDGE_FLAG_ARRAY].each do |cap|
            assert_equal 0, GL.IsEnabled(GL.const_get(cap)), "#{name} #{cap}"
          end
          GL.Begin(GL::TRIANGLES); 3.times { |i| GL.ArrayElement(i) }; GL.End
          assert_equal [255, 255, 255], Scene.pixel(5, 5), name
          assert_equal 0, GL.GetError, name
        end
        GL.VertexPointer(2, GL::FLOAT, 2048, data)
        assert_match(/vertex array too short for index 1/, assert_raises(ArgumentError) { GL.DrawArrays(GL::POINTS, 0, 2) }.message)
      end
    end

    class EvaluatorTest < Minitest::Test
      CONTROL = [[0, 0, 0], [1, 2, 0], [2, -1, 0], [3, 0, 0]].freeze

      # Shifted so that the curves' dips below zero stay inside the window (feedback clips).
      def setup
        GL.Enable(GL::MAP1_VERTEX_3)
        GL.Enable(GL::MAP2_VERTEX_3)
        GL.PushMatrix()
        GL.Translated(10, 10, 0)
      end

      def teardown
        GL.PopMatrix()
        GL.Disable(GL::MAP1_VERTEX_3)
        GL.Disable(GL::MAP2_VERTEX_3)
        assert_equal 0, GL.GetError
      end

      def curve
        Scene.feedback_points do
          GL.MapGrid1d(10, 0.0, 1.0)
          GL.EvalMesh1(GL::POINT, 0, 10)
        end
      end

      def test_nested_and_flat_control_points_give_the_same_curve
        GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 4, CONTROL)
        nested = curve
        GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 4, CONTROL.flatten)
        assert_equal nested, curve
        assert_equal 11, nested.size
        assert_equal [[10.0, 10.0, 0.5], [13.0, 10.0, 0.5]], [nested.first, nested.last]
        GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 4, CONTROL.flatten[0, 9])
        assert_equal [10.0, 10.0, 0.5], curve.last, 'missing values are zeros'
        GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 4, CONTROL.flatten + [nil, 'ignored'])
        assert_equal nested, curve, 'values past order x stride are not read'
      end

      def test_mesh_and_points
        GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 4, CONTROL)
        lines = Scene.feedback_points do
          GL.MapGrid1d(10, 0.0, 1.0)
          GL.EvalMesh1(GL::LINE, 0, 10)
        end
        assert_equal 10, lines.size, 'eleven points joined by ten segments'
        assert_equal [10.0, 10.0, 0.5], lines.first[1]
        assert_equal [13.0, 10.0, 0.5], lines.last[2]
        points = Scene.feedback_points do
          GL.Begin(GL::POINTS)
          GL.EvalPoint1(10)
          GL.EvalCoord1d(0.0)
          GL.End()
        end
        assert_equal [[13.0, 10.0, 0.5], [10.0, 10.0, 0.5]], points
      end

      # Points (i, j) of the net sit at i * ustride + j * vstride.
      def test_map2d_bounds_strides_and_count
        net = [[0, 0, 0], [0, 10, 0], [10, 0, 0], [10, 10, 0]]
        GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 0.5, 6, 2, 0.0, 1.0, 3, 2, net + [nil])
        points = Scene.feedback_points do
          GL.Begin(GL::POINTS)
          GL.EvalCoord2d(0.5, 1.0)
          GL.EvalCoord2d(0.25, 0.0)
          GL.End()
          GL.MapGrid2d(1, 0.0, 0.5, 1, 0.0, 1.0)
          GL.Begin(GL::POINTS)
          GL.EvalPoint2(1, 0)
          GL.End()
          GL.EvalMesh2(GL::POINT, 0, 1, 0, 1)
        end
        assert_equal [[20.0, 20.0, 0.5], [15.0, 10.0, 0.5], [20.0, 10.0, 0.5]], points[0, 3]
        assert_equal 7, points.size
        # Overlapping strides read further than either stride x order product: the points there
        # are still the script's.
        GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, 3, 2, 0.0, 1.0, 3, 2, [0, 0, 0, 5, 5, 0, 20, 30, 0])
        corner = Scene.feedback_points { GL.Begin(GL::POINTS); GL.EvalCoord2d(1.0, 1.0); GL.End() }
        assert_equal [[30.0, 40.0, 0.5]], corner
      end
    end
  RUBY

  def test_in_engine
    assert_in_engine_tests_pass(IN_ENGINE, runs: 14)
  end
end
