# Array capabilities switched through GL.Enable / GL.PopClientAttrib or by display lists, behind
# the pointer functions' back, must never let ArrayElement make OpenGL read an array no String
# backs.
require 'harness'

class GLClientStateTest < Minitest::Test
  include Harness::InEngine

  def test_array_element_after_outside_state_changes
    tests = <<~'RUBY'
      class ArrayElementTest < Minitest::Test
        def setup
          NB.open_screen(32, 32) if NB.screen_w < 0
          GL.VertexPointer(2, GL::FLOAT, 0, [0, 0, 1, 0, 1, 1].pack('f*'))
          GL.EnableClientState(GL::VERTEX_ARRAY)
          GL.GetError
        end

        def teardown
          [GL::COLOR_ARRAY, GL::NORMAL_ARRAY, GL::VERTEX_ARRAY, 0x8457].each { |cap| GL.Disable(cap) }
        end

        def element_inside_begin(index)
          GL.Begin(GL::POINTS)
          GL.ArrayElement(index)
        ensure
          GL.End
        end

        # Mesa also takes array names beyond OpenGL 1.1 that it cannot report (the point-size
        # array of OpenGL ES); the binding refuses every name it does not read back.
        def test_untracked_array_names_refused
          tracked = [GL::VERTEX_ARRAY, GL::NORMAL_ARRAY, GL::COLOR_ARRAY, GL::INDEX_ARRAY,
                     GL::TEXTURE_COORD_ARRAY, GL::EDGE_FLAG_ARRAY, 0x8457, 0x845E]
          refused = (0..0xFFFF).select do |name|
            GL.EnableClientState(name)
            GL.DisableClientState(name)
            false
          rescue ArgumentError => e
            assert_equal format('client array 0x%04X is not supported', name), e.message
            true
          end
          assert_equal tracked.sort, (0..0xFFFF).to_a - refused
          GL.EnableClientState(GL::VERTEX_ARRAY)
          GL.GetError
          assert_raises(ArgumentError) { GL.EnableClientState(0x8B9C) }
          element_inside_begin(2)
          assert_equal 0, GL.GetError
        end

        def test_enabled_through_enable_without_a_pointer
          GL.Enable(GL::COLOR_ARRAY)
          assert_raises(ArgumentError) { element_inside_begin(0) }
          GL.Disable(GL::COLOR_ARRAY)
          element_inside_begin(2)
          assert_equal 0, GL.GetError
        end

        # A list's Enable runs at CallList, not where the script wrote it.
        def test_enabled_by_a_called_list
          GL.DeleteLists(1, 2)
          [GL::COMPILE, GL::COMPILE_AND_EXECUTE].each do |mode|
            [GL::COLOR_ARRAY, 0x8457].each do |cap|
              GL.NewList(1, mode); GL.Enable(cap); GL.EndList
              GL.Disable(cap)
              GL.CallList(1)
              assert_equal 1, GL.IsEnabled(cap)
              assert_match(/array holds no String/, assert_raises(ArgumentError) { element_inside_begin(0) }.message)
              GL.Disable(cap)
            end
          end
          # Also from a list that another list calls.
          GL.NewList(2, GL::COMPILE); GL.CallList(1); GL.EndList
          GL.CallList(2)
          assert_raises(ArgumentError) { element_inside_begin(0) }
          GL.Disable(0x8457)
          element_inside_begin(2)
        end

        # Run between Begin and End, a list can end the primitive, switch arrays and begin again:
        # nothing is known about the arrays until OpenGL can be asked after End. (Asking between
        # Begin and End is itself an OpenGL error, reported as usual.)
        def test_list_run_between_begin_and_end
          GL.DeleteLists(1, 1)
          GL.NewList(1, GL::COMPILE)
          GL.End; GL.Enable(GL::COLOR_ARRAY); GL.Begin(GL::POINTS)
          GL.EndList
          GL.Begin(GL::POINTS)
          GL.CallList(1)
          error = assert_raises(ArgumentError) { GL.ArrayElement(0) }
          assert_equal 'client array state unknown: a display list ran between Begin and End', error.message
          GL.End
          assert_equal GL::INVALID_OPERATION, GL.GetError
          assert_raises(ArgumentError) { element_inside_begin(0) }
          GL.Disable(GL::COLOR_ARRAY)
          element_inside_begin(2)
        end

        # The usual use, vertices from a list inside a primitive, costs no OpenGL error.
        def test_vertex_list_inside_a_primitive
          GL.DeleteLists(1, 1)
          GL.NewList(1, GL::COMPILE); GL.Vertex2f(1, 1); GL.EndList
          GL.Begin(GL::POINTS); GL.CallList(1); GL.End
          element_inside_begin(2)
          assert_equal 0, GL.GetError
        end

        def test_enabled_again_by_pop_client_attrib
          GL.PushClientAttrib(GL::CLIENT_VERTEX_ARRAY_BIT)
          GL.DisableClientState(GL::VERTEX_ARRAY)
          GL.PopClientAttrib
          assert_raises(ArgumentError) { element_inside_begin(3) }
          element_inside_begin(2)
        end

        # In a COMPILE_AND_EXECUTE list OpenGL's primitive is really open, and the arrays can
        # still be switched there. Once a colour has been compiled, glIsEnabled answers false
        # for all of them and glGetString nothing: the state read for the pointer call must
        # still show the array.
        def test_enabled_inside_an_executed_primitive_of_a_list
          # Mesa 22.3.6 then reads past its own vertex store at EndList: a Mesa fault no binding
          # can avoid, harmless on the plain build, reported by the sanitizer.
          skip 'Mesa reads past its own vertex store at this EndList (a Mesa fault)' if ENV['ASAN_OPTIONS']
          [[GL::INDEX_ARRAY, 'index array holds no String'],
           [GL::COLOR_ARRAY, 'color array holds no String'],
           [0x8457, 'fog coordinate array holds no String']].each do |cap, message|
            GL.DeleteLists(1, 1)
            GL.NewList(1, GL::COMPILE_AND_EXECUTE)
            GL.Begin(GL::TRIANGLES)
            GL.Vertex2f(0, 0)
            GL.EnableClientState(cap)
            GL.Color4ub(1, 2, 3, 4)
            GL.TexCoordPointer(2, GL::FLOAT, 0, [0, 0].pack('f*'))
            error = assert_raises(ArgumentError) { GL.ArrayElement(0) }
            assert_equal message, error.message
          ensure
            GL.End
            GL.EndList
            GL.DisableClientState(cap)
          end
          element_inside_begin(2)
        end
      end
    RUBY
    skips = ENV['ASAN_OPTIONS'] ? { enabled_inside: 'Mesa reads past its own vertex store at this EndList' } : {}
    assert_in_engine_tests_pass(tests, runs: 7, skips: skips)
  end
end
