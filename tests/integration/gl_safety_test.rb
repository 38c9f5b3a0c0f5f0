# What a script can do to the GL module's bounds checks and buffers: pixel-store parameters that
# move transfers, buffers OpenGL leaves unwritten, evaluator orders and strides far beyond what
# OpenGL takes, lists and names the driver cannot handle, sizes no String can hold.
require 'harness'

class GlSafetyTest < Minitest::Test
  include Harness::InEngine

  IN_ENGINE = <<~'RUBY'
    NB.open_screen(64, 64, {})

    # Leaves freed blocks of +bytes+ bytes full of 0xAB, so that a buffer of that size which
    # is not cleared shows it.
    def dirty_heap(bytes)
      Array.new(40) { "\xAB".b * bytes }
      GC.start
    end

    class PixelStoreTest < Minitest::Test
      MOVING = { 0x8758 => 'PACK_INVERT_MESA', 0x806B => 'PACK_SKIP_IMAGES', 0x806C => 'PACK_IMAGE_HEIGHT',
                 0x806D => 'UNPACK_SKIP_IMAGES', 0x806E => 'UNPACK_IMAGE_HEIGHT',
                 0x912B => 'PACK_COMPRESSED_BLOCK_WIDTH', 0x9127 => 'UNPACK_COMPRESSED_BLOCK_WIDTH' }

      def teardown = assert_equal(0, GL.GetError)

      def test_parameters_beyond_opengl_1_1_that_move_transfers_are_refused
        MOVING.each do |pname, name|
          %i[PixelStorei PixelStoref PixelStore].each do |function|
            error = assert_raises(ArgumentError, name) { GL.send(function, pname, 1) }
            assert_equal format('pixel-store parameter 0x%04X is not supported', pname), error.message
          end
          assert_equal 0.0, GL.GetDoublev(pname), name
        end
        # A clipped read-back then stays inside its String.
        pixels = GL.ReadPixels(0, -100, 16, 200, GL::RGBA, GL::UNSIGNED_BYTE)
        assert_equal 16 * 200 * 4, pixels.bytesize
        GC.start
      end

      def test_conversions_come_first_and_the_1_1_parameters_still_work
        assert_raises(TypeError) { GL.PixelStorei(0x8758, nil) }
        GL.PixelStorei(GL::UNPACK_ALIGNMENT, 1)
        assert_equal 1.0, GL.GetDoublev(GL::UNPACK_ALIGNMENT)
        GL.PixelStorei(GL::UNPACK_ALIGNMENT, 4)
        GL.PixelStorei(0, 1)
        assert_equal GL::INVALID_ENUM, GL.GetError, 'unknown names are left to OpenGL'
      end
    end

    class UnwrittenBuffersTest < Minitest::Test
      def test_names_made_between_begin_and_end
        dirty_heap(256)
        GL.Begin(GL::POINTS)
        names = GL.GenTextures(64)
        GL.End
        assert_equal GL::INVALID_OPERATION, GL.GetError
        assert_equal [0], names.uniq
      end

      def with_no_read_buffer
        GL.ReadBuffer(GL::NONE)
        yield
      ensure
        GL.ReadBuffer(GL::BACK)
      end

      def inside_a_primitive
        GL.Begin(GL::POINTS)
        yield
      ensure
        GL.End
        assert_equal GL::INVALID_OPERATION, GL.GetError
      end

      def test_screen_capture_that_opengl_does_not_write
        NB.clear_color(0.5, 0.5, 0.5, 1.0)
        NB.clear_screen
        %i[with_no_read_buffer inside_a_primitive].each do |around|
          dirty_heap(64 * 64 * 4)
          screen = send(around) { NB::Image.get_screen }
          assert_equal [0], screen.bytes.uniq, "get_screen #{around}"
          dirty_heap(64 * 64 * 3)
          send(around) { NB::Image.screen_shot('unwritten.png') }
          assert_equal [0], NB::Image.load_png_rgb('unwritten.png').data.bytes.uniq, "screen_shot #{around}"
        end
        assert_equal 0, GL.GetError
      end
    end

    class EvaluatorLimitsTest < Minitest::Test
      def teardown
        GL.Disable(GL::MAP1_VERTEX_3)
        assert_equal 0, GL.GetError
      end

      def first_point
        GL.Enable(GL::MAP1_VERTEX_3)
        buffer = GL.FeedbackBuffer(64, GL::GL_3D)
        GL.RenderMode(GL::FEEDBACK)
        GL.Begin(GL::POINTS); GL.EvalCoord1d(0.0); GL.End
        count = GL.RenderMode(GL::RENDER)
        buffer.unpack('f*')[1, 2] if count == 4
      end

      # Orders OpenGL refuses cost nothing, also inside a display list (which copies the
      # points before anything is checked).
      def test_orders_beyond_max_eval_order
        max = GL.GetDoublev(GL::MAX_EVAL_ORDER).to_i
        [max + 1, 2**20, 2**30, 0].each do |order|
          GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 3, order, [1, 2, 3])
          assert_equal GL::INVALID_VALUE, GL.GetError, "order #{order}"
          GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, 3, order, 0.0, 1.0, 3 * max, order, [1])
          assert_equal GL::INVALID_VALUE, GL.GetError, "order #{order}"
          GL.NewList(1, GL::COMPILE)
          GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, 3 * max, order, 0.0, 1.0, 3, order, [1])
          GL.EndList
          GL.CallList(1)
          assert_equal GL::INVALID_VALUE, GL.GetError, "order #{order} from a list"
        end
      end

      # A LINE mesh of a two-dimensional map is drawn, but never compiled into a display list:
      # run while compiling (COMPILE_AND_EXECUTE, or a list holding one called from such a list),
      # it corrupted the list's memory. The other mesh modes compile.
      def test_line_meshes_of_two_dimensional_maps_stay_out_of_lists
        GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, 3, 2, 0.0, 1.0, 6, 2, [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0])
        GL.Enable(GL::MAP2_VERTEX_3)
        GL.MapGrid2d(4, 0.0, 1.0, 3, 0.0, 1.0)
        GL.EvalMesh2(GL::LINE, 0, 4, 0, 3)
        [GL::COMPILE, GL::COMPILE_AND_EXECUTE].each do |list_mode|
          GL.NewList(1, list_mode)
          error = assert_raises(ArgumentError) { GL.EvalMesh2(GL::LINE, 0, 4, 0, 3) }
          assert_match(/not compiled into display lists/, error.message)
          [GL::FILL, GL::POINT].each { |mesh| GL.EvalMesh2(mesh, 0, 4, 0, 3) }
          GL.EndList
          GL.DeleteLists(1, 1)
        end
        GL.EvalMesh2(GL::LINE, 0, 4, 0, 3) # after the list, drawn again
      ensure
        GL.Disable(GL::MAP2_VERTEX_3)
      end

      # A stride OpenGL takes, however large, needs no array of that size.
      def test_huge_strides_are_taken
        GL.Map1d(GL::MAP1_VERTEX_3, 0.0, 1.0, 2**28, 2, [[5, 6, 0]])
        assert_equal 0, GL.GetError
        assert_equal [5.0, 6.0], first_point
        GL.NewList(1, GL::COMPILE)
        GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, 2**27, 2, 0.0, 1.0, 3, 2, [7, 8, 0])
        GL.EndList
        GL.CallList(1)
        assert_equal 0, GL.GetError
      end

      # OpenGL refuses them, but a display list copies the points first (and then keeps them
      # at strides of its own): it must find nothing but zeros, never bytes before the points.
      def test_strides_below_the_point_size
        GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, -3, 2, 0.0, 1.0, 6, 2, [1] * 12)
        assert_equal GL::INVALID_VALUE, GL.GetError
        GL.NewList(1, GL::COMPILE)
        GL.Map2d(GL::MAP2_VERTEX_3, 0.0, 1.0, -3, 2, 0.0, 1.0, 6, 2, [1] * 12)
        GL.EndList
        GL.CallList(1)
        GL.Enable(GL::MAP2_VERTEX_3)
        buffer = GL.FeedbackBuffer(64, GL::GL_2D)
        GL.RenderMode(GL::FEEDBACK)
        GL.Begin(GL::POINTS); GL.EvalCoord2d(1.0, 0.0); GL.End
        GL.RenderMode(GL::RENDER)
        GL.Disable(GL::MAP2_VERTEX_3)
        assert_equal [0.0, 0.0], buffer.unpack('f*')[1, 2]
      end
    end

    # Whenever Mesa must replay a list vertex by vertex, its EndList walks every list the list
    # calls, recursively and unchecked: a list that does not exist crashed it, and a cycle of
    # calls would recurse until the stack ends. A list being compiled calls only lists whose
    # whole tree exists and does not lead back to it, and no list in that tree may be deleted
    # meanwhile.
    class ListsCalledFromCompiledListsTest < Minitest::Test
      # What makes Mesa replay a list.
      REPLAYED = {
        'an evaluation in a primitive' => -> { GL.Begin(GL::POINTS); GL.EvalCoord1d(0.75); GL.End },
        'a colour first given in a primitive' => lambda {
          GL.Begin(GL::LINE_STRIP); GL.Vertex2f(0, 0); GL.Vertex2f(1, 0); GL.Color3f(1, 0, 0)
          GL.Vertex2f(1, 1); GL.End
        },
        'a list called in a primitive' => -> { GL.Begin(GL::POINTS); GL.CallList(9); GL.End },
        'a primitive left open' => -> { GL.Begin(GL::POINTS); GL.Vertex2f(0, 0) },
      }.freeze
      REFUSED = 'a list being compiled may call only lists that exist'

      def setup
        GL.DeleteLists(1, 9)
        GL.NewList(9, GL::COMPILE); GL.EndList
      end

      def teardown
        GL.DeleteLists(1, 9)
        assert_equal 0, GL.GetError
      end

      def define(list, *calls)
        GL.NewList(list, GL::COMPILE)
        calls.each { |called| GL.CallList(called) }
        GL.EndList
      end

      # Compiles list 2: `body`, then a call of `target`.
      def compile_calling(target, body)
        GL.NewList(2, GL::COMPILE)
        body.call
        GL.CallList(target)
      ensure
        GL.EndList
      end

      def test_calls_of_trees_with_missing_lists_are_refused
        cases = {
          'a missing list' => [-> {}, 5, "GL.CallList: list 5 does not exist; #{REFUSED}"],
          'list 0' => [-> {}, 0, "GL.CallList: list 0 does not exist; #{REFUSED}"],
          'a deleted list' => [-> { define(5); GL.DeleteLists(5, 1) }, 5, "GL.CallList: list 5 does not exist; #{REFUSED}"],
          'a list calling a deleted one' => [-> { define(4); define(3, 4); GL.DeleteLists(4, 1) }, 3,
                                             "GL.CallList: list 3 calls list 4, which does not exist; #{REFUSED}"],
          'the list being compiled, not yet made' => [-> {}, 2, "GL.CallList: list 2 does not exist; #{REFUSED}"],
        }
        cases.each do |what, (prepare, target, message)|
          REPLAYED.each do |how, body|
            setup
            prepare.call
            error = assert_raises(ArgumentError, "#{what}, #{how}") { compile_calling(target, body) }
            assert_equal message, error.message, "#{what}, #{how}"
            assert_equal 1, GL.IsList(2), "#{what}, #{how}: the list still ends"
            GL.CallList(2)
            GL.End if how == 'a primitive left open'
          end
        end
      end

      def test_lists_in_the_tree_cannot_be_deleted_while_it_compiles
        REPLAYED.each do |how, body|
          setup
          define(4)
          define(3, 4)
          define(6)
          begin
            GL.NewList(2, GL::COMPILE)
            GL.CallList(3)
            body.call
            [[3, 1], [4, 1], [1, 2**31 - 1]].each do |first, range|
              error = assert_raises(ArgumentError, how) { GL.DeleteLists(first, range) }
              assert_match(/\AGL.DeleteLists: list [349] is called by the list being compiled\z/, error.message)
            end
            GL.DeleteLists(5, 4)  # lists outside the tree go
            assert_equal 0, GL.IsList(6)
          ensure
            GL.EndList
          end
          GL.DeleteLists(3, 2)  # and, once it is made, any list
          GL.CallList(2)
          GL.End if how == 'a primitive left open'
        end
      end

      def test_calls_of_existing_trees_still_compile_and_run
        define(4)
        define(3, 4, 4, 9)
        define(5)
        REPLAYED.each do |how, body|
          begin
            GL.NewList(2, GL::COMPILE)
            [3, 5, 9, 5].each { |list| GL.CallList(list) }
            body.call
            GL.End if how == 'a primitive left open'
          ensure
            GL.EndList
          end
          GL.CallList(2)
          assert_equal 0, GL.GetError, how
        end
        # Outside compilation, any list may be called.
        GL.CallList(7)
        GL.CallList(0)
        assert_equal GL::INVALID_VALUE, GL.GetError
      end

      def test_compile_and_execute_lists_call_no_list_inside_their_primitive
        define(3)
        GL.NewList(2, GL::COMPILE_AND_EXECUTE)
        GL.Begin(GL::POINTS)
        error = assert_raises(ArgumentError) { GL.CallList(3) }
        assert_match(/COMPILE_AND_EXECUTE cannot call lists between Begin and End/, error.message)
        GL.End
        GL.CallList(3)
      ensure
        GL.EndList
      end

      # Ended inside its executed primitive (an OpenGL error), a COMPILE_AND_EXECUTE list is
      # still made, with its calls: deleting what it calls must then make it unsafe to call.
      def test_a_list_ended_inside_its_executed_primitive
        define(4)
        GL.NewList(3, GL::COMPILE_AND_EXECUTE)
        GL.CallList(4)
        GL.Begin(GL::POINTS)
        GL.EndList
        GL.End
        assert_equal GL::INVALID_OPERATION, GL.GetError
        assert_equal 1, GL.IsList(3)
        GL.DeleteLists(4, 1)
        error = assert_raises(ArgumentError) do
          compile_calling(3, REPLAYED.fetch('an evaluation in a primitive'))
        end
        assert_equal "GL.CallList: list 3 calls list 4, which does not exist; #{REFUSED}", error.message
      end

      # Names from 2**31 on (passed as negative numbers) read back from OpenGL as negative.
      def test_lists_with_the_highest_names_are_watched_too
        [-2**31, -1].each do |name|
          GL.NewList(name, GL::COMPILE)
          GL.Begin(GL::POINTS)
          error = assert_raises(ArgumentError) { GL.CallList(5) }
          assert_equal "GL.CallList: list 5 does not exist; #{REFUSED}", error.message
        ensure
          GL.End
          GL.EndList
          GL.DeleteLists(name, 1)
        end
      end

      # A list calling itself, directly or through others, would make the walk at EndList go on
      # for ever (and running it, with branches, takes 2^64 steps).
      def test_no_cycle_can_be_compiled
        define(5)
        define(4, 5)
        [[5, 5], [4, 5]].each do |target, closing|
          GL.NewList(5, GL::COMPILE)
          error = assert_raises(ArgumentError) { GL.CallList(target) }
          assert_equal "GL.CallList: list #{target} leads to a cycle of calls through list #{closing}; " \
                       'a list being compiled may not call one', error.message
        ensure
          GL.EndList
        end
        GL.CallList(4)
      end
    end

    # Mesa clips a read-back with x + width (and y + height) in a GLint: a region ending beyond
    # 2**31 - 1 sent it reading far outside the window.
    class FarRegionsTest < Minitest::Test
      def test_regions_ending_beyond_a_glint_read_as_zeros
        [[2**31 - 1, 36, 15, 56], [3, 2**31 - 1, 15, 56], [2**31 - 15, 0, 15, 1]].each do |x, y, w, h|
          pixels = GL.ReadPixels(x, y, w, h, GL::RGBA, GL::UNSIGNED_BYTE)
          assert_equal "\0" * (w * h * 4), pixels, [x, y, w, h].inspect
        end
        assert_equal 0, GL.GetError
      end
    end

    # Mesa runs a list's primitives of several kinds in one multi-kind draw, whose loop in
    # selection and feedback mode overwrites the index buffer it reads (a segfault at the
    # second kind). GLU's quadrics and NURBS draw fans and strips together, and Mesa makes
    # several kinds of strips, fans and loops of one mode (a strip of three vertices becomes
    # triangles except in the first primitive; only the last line loop becomes a line strip).
    class MixedPrimitivesInSelectionTest < Minitest::Test
      MIXED = {
        'a fan, a strip and a fan' => lambda {
          [GL::TRIANGLE_FAN, GL::QUAD_STRIP, GL::TRIANGLE_FAN].each do |mode|
            GL.Begin(mode); 4.times { |i| GL.Normal3d(0.0, 0.0, 1.0); GL.Vertex3d(i, i % 2, 0) }; GL.End
          end
        },
        'a sphere' => -> { GLU.Sphere(GLU.NewQuadric, 1.0, 4, 7) },
        'arrays drawn as a strip and as triangles' => lambda {
          GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 1, 0, 0, 1, 1, 1].pack('f*'))
          GL.EnableClientState(GL::VERTEX_ARRAY)
          GL.DrawArrays(GL::TRIANGLE_STRIP, 0, 4)
          GL.DrawElements(GL::TRIANGLES, 3, GL::UNSIGNED_BYTE, [0, 1, 2].pack('C*'))
          GL.DrawArrays(GL::TRIANGLE_STRIP, 0, 4)
          GL.DisableClientState(GL::VERTEX_ARRAY)
        },
        'a list calling a sphere' => -> { GL.CallList(3) },
        'triangle strips of three and more vertices' => lambda {
          [3, 4, 3, 5, 3].each { |n| GL.Begin(GL::TRIANGLE_STRIP); n.times { |i| GL.Vertex2d(i, i % 2) }; GL.End }
        },
        'triangle fans of three vertices' => lambda {
          3.times { GL.Begin(GL::TRIANGLE_FAN); GL.Vertex2f(0, 0); GL.Vertex2f(1, 0); GL.Vertex2f(0, 1); GL.End }
        },
        'line loops' => lambda {
          5.times { GL.Begin(GL::LINE_LOOP); 3.times { |i| GL.Vertex2d(i, i % 2) }; GL.End }
        },
        'a rectangle and a fan' => lambda {
          GL.Rectd(0, 0, 1, 1)
          GL.Begin(GL::TRIANGLE_FAN); GL.Vertex2f(0, 0); GL.Vertex2f(1, 0); GL.Vertex2f(0, 1); GL.End
          GL.Rectd(0, 0, 1, 1)
        },
      }.freeze

      def setup
        GL.NewList(3, GL::COMPILE); GLU.Sphere(GLU.NewQuadric, 1.0, 4, 7); GL.EndList
      end

      def teardown
        GL.RenderMode(GL::RENDER)
        GL.DeleteLists(1, 3)
        assert_equal 0, GL.GetError
      end

      def test_lists_of_several_kinds_are_refused_while_selecting_or_giving_feedback
        modes = { 'selection' => -> { GL.SelectBuffer(1000); GL.RenderMode(GL::SELECT) },
                  'feedback' => -> { GL.FeedbackBuffer(100_000, GL::GL_3D); GL.RenderMode(GL::FEEDBACK) } }
        MIXED.each do |what, body|
          GL.NewList(1, GL::COMPILE); body.call; GL.EndList
          GL.CallList(1)  # drawn as usual
          modes.each do |mode, enter|
            enter.call
            # Between Begin and End too, where OpenGL cannot tell whether the list exists.
            [false, true].each do |in_primitive|
              GL.Begin(GL::LINE_LOOP) if in_primitive
              error = assert_raises(ArgumentError, "#{what}, #{mode}, in a primitive: #{in_primitive}") { GL.CallList(1) }
              GL.End if in_primitive
              assert_equal "GL.CallList: list 1 draws primitives this OpenGL would run as several kinds in one draw, " \
                           "which it cannot do in #{mode} mode",
                           error.message
            end
            GL.RenderMode(GL::RENDER)
          end
        end
      end

      def test_lists_of_one_kind_still_run_while_selecting
        GL.SelectBuffer(1000)
        [[GL::TRIANGLES] * 2, [GL::LINE_STRIP] * 3, [GL::QUAD_STRIP] * 2, [GL::POLYGON] * 2, [GL::TRIANGLE_STRIP],
         [GL::LINE_LOOP]].each do |modes|
          GL.NewList(1, GL::COMPILE)
          modes.each { |mode| GL.Begin(mode); 4.times { |i| GL.Vertex2d(i, i % 2) }; GL.End }
          GL.EndList
          GL.RenderMode(GL::SELECT)
          GL.CallList(1)
          GL.RenderMode(GL::RENDER)
          assert_equal 0, GL.GetError, modes.inspect
        end
      end
    end

    class QueriesTest < Minitest::Test
      # Mesa's software renderers have no answer for the device identity names and crashed.
      def test_names_the_driver_cannot_answer
        [0x9599, 0x959A].each do |pname|
          assert_equal 0.0, GL.GetDoublev(pname)
          assert_equal GL::INVALID_ENUM, GL.GetError
        end
        assert_equal 4, GL.GetDoublev(GL::UNPACK_ALIGNMENT)
      end
    end

    # Mesa sized the mipmap chain of a texture side far beyond its limit before refusing it,
    # writing past arrays on its stack ("stack smashing detected"), through GL.TexImage2D and
    # through the proxy images GLU.Build2DMipmaps tries.
    class HugeTextureSidesTest < Minitest::Test
      def test_sides_beyond_the_limit_are_refused_as_before
        [[2**25, 1, nil], [1, 2**25, nil], [2**31 - 1, 2**31 - 1, nil], [2**25, 1, "\0" * 2**25]].each do |w, h, data|
          GL.TexImage2D(GL::TEXTURE_2D, 0, 1, w, h, 0, GL::ALPHA, GL::UNSIGNED_BYTE, data)
          assert_equal GL::INVALID_VALUE, GL.GetError, [w, h].inspect
          GL.TexImage2D(GL::PROXY_TEXTURE_2D, 0, 1, w, h, 0, GL::ALPHA, GL::UNSIGNED_BYTE, nil)
          assert_equal 0, GL.GetError, "proxy #{w}x#{h}"
        end
        GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 64, 64, 0, GL::RGBA, GL::UNSIGNED_BYTE, nil)
        assert_equal 0, GL.GetError
      end

      def test_mipmaps_of_images_beyond_twice_the_limit_are_refused
        wide = 2 * GL.GetDoublev(GL::MAX_TEXTURE_SIZE).to_i + 1
        [[2**26, 1], [1, 2**26], [wide, 1]].each do |w, h|
          assert_equal GLU::INVALID_VALUE,
                       GLU.Build2DMipmaps(GL::TEXTURE_2D, 1, w, h, GL::ALPHA, GL::UNSIGNED_BYTE, "\0" * (w * h)),
                       [w, h].inspect
        end
        assert_equal 0, GLU.Build2DMipmaps(GL::TEXTURE_2D, 1, wide - 1, 1, GL::ALPHA, GL::UNSIGNED_BYTE, "\0" * (wide - 1))
        assert_equal 0, GL.GetError
      end
    end

    class SizeMessagesTest < Minitest::Test
      def test_sizes_beyond_what_a_string_or_the_machine_holds
        {
          -> { GL.ReadPixels(0, 0, 65536, 65536, GL::RGBA, GL::FLOAT) } =>
            'GL.ReadPixels: an image of 65536 x 65536 pixels would take more than 2147483647 bytes',
          -> { GL.FeedbackBuffer(2**30, GL::GL_3D) } =>
            'GL.FeedbackBuffer: a buffer of 1073741824 values would take more than 2147483647 bytes',
          -> { GL.SelectBuffer(2**29) } =>
            'GL.SelectBuffer: a buffer of 536870912 values would take more than 2147483647 bytes',
          -> { GL.GenLists(2**31 - 1) } => 'GL.GenLists: 2147483647 lists at once are more than 16777216',
        }.each { |call, message| assert_equal message, assert_raises(ArgumentError, &call).message }
        assert_raises(ArgumentError) { GL.SelectBuffer(-1) }
        # OpenGL would make an object for every name: minutes, and more memory than there is.
        error = assert_raises(RuntimeError) { GL.GenTextures(2**31 - 1) }
        assert_equal 'GL.GenTexture mamory allocation', error.message
      end
    end
  RUBY

  def test_in_engine
    assert_in_engine_tests_pass(IN_ENGINE, runs: 22)
  end

  # With no screen there is no OpenGL context: nothing writes the names.
  # A screen opened again with other sizes and buffers, before and after a swap: read-backs
  # see the new window.
  def test_read_back_after_the_screen_is_opened_again
    r = Harness.run_game(Harness.game(<<~'RUBY'))
      NB.open_screen(64, 64, {})
      NB.swap_buffers
      NB.open_screen(66, 18, { depth: 16, stencil: 8 })
      pixels = GL.ReadPixels(57, 10, 69, 57, GL::LUMINANCE, GL::UNSIGNED_SHORT)
      NB.open_screen(1000, 16, {})
      NB.swap_buffers
      more = GL.ReadPixels(6, 6, 15, 29, GL::LUMINANCE, GL::UNSIGNED_INT)
      p [pixels.bytesize, more.bytesize, GL.GetError]
      # Swapped while a list compiles, the buffers can be brought up to date only after it.
      NB.open_screen(900, 20, {})
      GL.NewList(1, GL::COMPILE)
      NB.swap_buffers
      during = GL.ReadPixels(6, 6, 15, 29, GL::LUMINANCE, GL::UNSIGNED_INT)
      GL.EndList
      after = GL.ReadPixels(6, 6, 15, 29, GL::LUMINANCE, GL::UNSIGNED_INT)
      p [during == "\0" * 1740, after.bytesize, NB::Image.get_screen.bytesize, GL.GetError]
      # Too wide for SDL's 16-bit rows: refused before SDL tears the window's context down.
      GL.RenderMode(GL::SELECT)
      GL.GetError
      refused = (NB.open_screen(20_000, 16, {}) rescue $!.message)
      NB.swap_buffers
      p [refused, GL.ReadPixels(6, 6, 15, 29, GL::LUMINANCE, GL::UNSIGNED_INT).bytesize, GL.GetError]
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_equal ["[7866, 1740, 0]\n", "[true, 1740, 72000, 0]\n",
                  "[\"SDL_error: A scanline is too wide\\n\", 1740, 0]\n"], r.stdout.lines.grep(/\A\[/)
  end

  # Opened again in selection or feedback mode, where a clear validates nothing: read-backs in
  # that mode give zeros, and back in render mode they see the new window (they read past the
  # new buffers before).
  def test_read_back_after_a_screen_opened_in_selection_or_feedback_mode
    r = Harness.run_game(Harness.game(<<~'RUBY'))
      NB.open_screen(62, 3000, {})
      GL.FeedbackBuffer(100, GL::GL_3D)
      GL.SelectBuffer(100)
      [GL::FEEDBACK, GL::SELECT].each do |mode|
        NB.open_screen(62, 3000, {})
        GL.RenderMode(mode)
        GL.GetError
        NB.open_screen(37, 36, {})
        NB.swap_buffers
        during = GL.ReadPixels(16, 22, 4096, 64, GL::RGBA, GL::UNSIGNED_BYTE)
        GL.RenderMode(GL::RENDER)
        GL.ClearColor(1, 1, 1, 1)
        GL.Clear(GL::COLOR_BUFFER_BIT)
        after = GL.ReadPixels(16, 22, 4096, 64, GL::RGBA, GL::UNSIGNED_BYTE)
        p [during.count("\0"), after.bytesize, after.count("\xFF".b), GL.GetError]
      end
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_equal ["[1048576, 1048576, 1176, 0]\n"] * 2, r.stdout.lines.grep(/\A\[/)
  end

  def test_names_made_with_no_screen
    r = Harness.run_game(Harness.game(<<~'RUBY'))
      Array.new(40) { "\xAB".b * 256 }
      GC.start
      p GL.GenTextures(64).uniq
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_equal "[0]\n", r.stdout.lines.last
  end
end
