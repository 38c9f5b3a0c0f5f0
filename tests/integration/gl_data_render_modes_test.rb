# Feedback and selection buffers inside the engine, and the error table of the bulk-data
# functions (pixels, textures, feedback, selection, client arrays, evaluators).
require 'harness'

class GlDataRenderModesTest < Minitest::Test
  include Harness::InEngine

  IN_ENGINE = <<~'RUBY'
    NB.open_screen(64, 64, {})

    def find_string(id) = ObjectSpace.each_object(String).find { |s| s.object_id == id }

    def shake
      GC.start
      GC.verify_compaction_references(toward: :empty)
      Array.new(2000) { |i| [i] * 17 }.map { |a| a.pack('L*') }
    end

    def quad(x, y) = GL.Recti(x, y, x + 10, y + 10)

    class FeedbackTest < Minitest::Test
      def teardown = assert_equal(0, GL.GetError)

      def test_buffer_sizes_and_frozenness
        buffer = GL.FeedbackBuffer
        assert_equal [2048, true], [buffer.bytesize, buffer.frozen?]
        assert_equal "\0" * 2048, buffer, 'no old memory'
        assert_equal 400, GL.FeedbackBuffer(100, GL::GL_3D).bytesize
        assert_equal 0, GL.FeedbackBuffer(0, GL::GL_2D).bytesize
      end

      def test_values_are_read_with_unpack
        buffer = GL.FeedbackBuffer(64, GL::GL_2D)
        assert buffer.ascii_only?, 'all zeros (and the interpreter remembers it)'
        GL.RenderMode(GL::FEEDBACK)
        GL.Begin(GL::POINTS)
        GL.Vertex2f(10.5, 20.5)
        GL.End()
        GL.PassThrough(7.0)
        count = GL.RenderMode(GL::RENDER)
        assert_equal 5, count
        assert_equal [GL::POINT_TOKEN, 10.5, 20.5, GL::PASS_THROUGH_TOKEN, 7.0], buffer.unpack('f*')[0, count]
        refute buffer.ascii_only?, 'what the interpreter remembered about the bytes is forgotten'
      end

      def test_overflow_gives_a_negative_count
        GL.FeedbackBuffer(4, GL::GL_2D)
        GL.RenderMode(GL::FEEDBACK)
        GL.Begin(GL::POINTS)
        3.times { |i| GL.Vertex2f(i + 0.5, 1.5) }
        GL.End()
        assert_operator GL.RenderMode(GL::RENDER), :<, 0
      end

      # OpenGL refuses a new buffer while in feedback mode and keeps writing into the old one,
      # which must stay alive although the script dropped it.
      def test_buffer_given_in_feedback_mode_leaves_the_old_one_alive
        id = GL.FeedbackBuffer(64, GL::GL_2D).object_id
        GL.RenderMode(GL::FEEDBACK)
        GL.FeedbackBuffer(64, GL::GL_2D)
        assert_equal GL::INVALID_OPERATION, GL.GetError
        shake
        GL.Begin(GL::POINTS)
        GL.Vertex2f(3.5, 4.5)
        GL.End()
        assert_equal 3, GL.RenderMode(GL::RENDER)
        assert_equal [GL::POINT_TOKEN, 3.5, 4.5], find_string(id).unpack('f3')
      end
    end

    class SelectionTest < Minitest::Test
      def teardown = assert_equal(0, GL.GetError)

      def test_buffer_sizes_and_frozenness
        [GL.SelectBuffer, GL.SelectBuffer(nil)].each do |buffer|
          assert_equal [2048, true], [buffer.bytesize, buffer.frozen?]
        end
        buffer = GL.SelectBuffer(16)
        assert_equal 64, buffer.bytesize
        assert_raises(FrozenError) { buffer << 'x' }
      end

      # Named quads inside the window make hits; one outside does not.
      def test_hit_records_after_picking_named_quads
        id = GL.SelectBuffer(16).object_id
        shake
        GL.RenderMode(GL::SELECT)
        GL.InitNames()
        GL.PushName(0)
        [[1, 5], [2, 200], [3, 30]].each do |name, x|
          GL.LoadName(name)
          quad(x, 5)
        end
        GL.PushName(9)
        quad(40, 40)
        GL.PopName()
        hits = GL.RenderMode(GL::RENDER)
        assert_equal 3, hits
        records = find_string(id).unpack('L*')
        depth_words = ->(record) { [record[0], record[3..]] }
        assert_equal [[1, [1]], [1, [3]], [2, [3, 9]]],
                     [records[0, 4], records[4, 4], records[8, 5]].map(&depth_words)
      end

      def test_overflow_gives_a_negative_count
        GL.SelectBuffer(5)
        GL.RenderMode(GL::SELECT)
        GL.InitNames()
        GL.PushName(1)
        quad(5, 5)
        GL.LoadName(2)
        quad(20, 5)
        assert_operator GL.RenderMode(GL::RENDER), :<, 0
      end

      def test_buffers_survive_gc_stress
        GC.stress = true
        begin
          buffer = GL.SelectBuffer(8)
          GL.RenderMode(GL::SELECT)
          GL.InitNames()
          GL.PushName(4)
          quad(5, 5)
          hits = GL.RenderMode(GL::RENDER)
        ensure
          GC.stress = false
        end
        assert_equal 1, hits
        assert_equal [1, 4], buffer.unpack('L4').values_at(0, 3)
      end
    end

    # One row per failure of the bulk-data functions: the call, the exception class (read from
    # the interpreter) and the message (a Regexp where the interpreter words it).
    class ErrorTableTest < Minitest::Test
      T2D = GL::TEXTURE_2D
      UB = GL::UNSIGNED_BYTE
      RGBA = GL::RGBA
      TYPE_ERROR = /wrong argument type|no implicit conversion|can't convert/

      ROWS = [
        ['TexImage2D pixels of the wrong kind', -> { GL.TexImage2D(T2D, 0, RGBA, 2, 2, 0, RGBA, UB, 5) }, TypeError, 'type mismatch:Integer'],
        ['TexImage2D String one byte short', -> { GL.TexImage2D(T2D, 0, RGBA, 2, 2, 0, RGBA, UB, 'x' * 15) }, ArgumentError, 'string length:15'],
        ['TexSubImage2D nil pixels', -> { GL.TexSubImage2D(T2D, 0, 0, 0, 1, 1, RGBA, UB, nil) }, TypeError, 'type mismatch:NilClass'],
        ['TexSubImage2D Array pixels', -> { GL.TexSubImage2D(T2D, 0, 0, 0, 1, 1, RGBA, UB, [1, 2]) }, TypeError, 'type mismatch:Array'],
        ['TexSubImage2D String short', -> { GL.TexSubImage2D(T2D, 0, 0, 0, 3, 3, GL::RGB, UB, 'x' * 26) }, ArgumentError, 'string length:26'],
        ['TexImage2D bitmap rows rounded up to bytes', -> { GL.TexImage2D(T2D, 0, RGBA, 9, 2, 0, GL::COLOR_INDEX, GL::BITMAP, 'x' * 3) }, ArgumentError, 'string length:3'],
        ['TexImage2D a numeric argument first', -> { GL.TexImage2D(T2D, 'level', RGBA, 2, 2, 0, RGBA, UB, 5) }, TypeError, TYPE_ERROR],
        ['DeleteTextures not an Array', -> { GL.DeleteTextures(3) }, TypeError, 'type mismatch:Integer'],
        ['DeleteTextures a name that is no number', -> { GL.DeleteTextures([1, 'two']) }, TypeError, TYPE_ERROR],
        ['GenTextures negative count', -> { GL.GenTextures(-1) }, RuntimeError, 'GL.GenTexture mamory allocation'],
        ['FeedbackBuffer one argument', -> { GL.FeedbackBuffer(100) }, TypeError, 'GL.FeedbackBuffer'],
        ['FeedbackBuffer three arguments', -> { GL.FeedbackBuffer(1, 2, 3) }, TypeError, 'GL.FeedbackBuffer'],
        ['FeedbackBuffer negative size', -> { GL.FeedbackBuffer(-1, GL::GL_2D) }, ArgumentError, /negative string size/],
        ['SelectBuffer two arguments', -> { GL.SelectBuffer(1, 2) }, ArgumentError, /wrong number of arguments/],
        ['SelectBuffer negative size', -> { GL.SelectBuffer(-4) }, ArgumentError, /negative string size/],
        ['ReadPixels negative size', -> { GL.ReadPixels(0, 0, -1, 2, RGBA, UB) }, ArgumentError, /negative string size/],
        ['VertexPointer data not a String', -> { GL.VertexPointer(2, GL::FLOAT, 0, [0.0, 1.0]) }, TypeError, TYPE_ERROR],
        ['NormalPointer nil data', -> { GL.NormalPointer(GL::FLOAT, 0, nil) }, TypeError, TYPE_ERROR],
        ['ColorPointer number data', -> { GL.ColorPointer(3, GL::FLOAT, 0, 1) }, TypeError, TYPE_ERROR],
        ['IndexPointer Array data', -> { GL.IndexPointer(GL::INT, 0, [1]) }, TypeError, TYPE_ERROR],
        ['TexCoordPointer Symbol data', -> { GL.TexCoordPointer(2, GL::FLOAT, 0, :s) }, TypeError, TYPE_ERROR],
        ['EdgeFlagPointer nil data', -> { GL.EdgeFlagPointer(0, nil) }, TypeError, TYPE_ERROR],
        ['InterleavedArrays Array data', -> { GL.InterleavedArrays(GL::V2F, 0, [0.0]) }, TypeError, TYPE_ERROR],
        ['DrawElements indices not a String', -> { GL.DrawElements(GL::TRIANGLES, 3, UB, [0, 1, 2]) }, TypeError, TYPE_ERROR],
        ['DrawArrays reads past the vertex String', -> { GL.DrawArrays(GL::TRIANGLES, 0, 4) }, ArgumentError, 'vertex array too short for index 3'],
        ['DrawElements indices String short', -> { GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_INT, 'x' * 11) }, ArgumentError, 'string length:11'],
        ['Map1d nil among the points', -> { GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 2, [[0, 0, 0], [1, nil, 0]]) }, TypeError, TYPE_ERROR],
        ['Map1d String among the points', -> { GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 2, [0, 'a']) }, TypeError, TYPE_ERROR],
        ['Map1d points containing themselves', -> { a = [1.0]; a << a; GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, 2, a) }, ArgumentError, /recursive/],
        ['Map1d negative count', -> { GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, -3, 2, [0]) }, ArgumentError, /negative string size/],
        ['Map2d negative count', -> { GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, -3, 2, 0.0, 1.0, -6, 2, [0]) }, ArgumentError, /negative string size/],
        ['Map2d domain not a number', -> { GL.Map2d(GL::MAP2_VERTEX_3, 0.0, nil, 3, 2, 0.0, 1.0, 6, 2, [0]) }, TypeError, TYPE_ERROR],
      ].freeze

      def test_every_failure
        GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 1, 0, 0, 1].pack('f*'))
        GL.EnableClientState(GL::VERTEX_ARRAY)
        ROWS.each do |name, call, error_class, message|
          error = assert_raises(error_class, name) { call.call }
          assert_equal error_class, error.class, name
          message.is_a?(Regexp) ? assert_match(message, error.message, name) : assert_equal(message, error.message, name)
          assert_equal 0, GL.GetError, "#{name}: OpenGL was not called"
        end
        GL.DisableClientState(GL::VERTEX_ARRAY)
      end
    end
  RUBY

  def test_in_engine
    assert_in_engine_tests_pass(IN_ENGINE, runs: 9)
  end
end
