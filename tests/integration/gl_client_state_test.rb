# Array capabilities switched through GL.Enable / GL.PopClientAttrib, behind the pointer
# functions' back, must never let ArrayElement make OpenGL read an array no String backs.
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
          [GL::COLOR_ARRAY, GL::NORMAL_ARRAY, GL::VERTEX_ARRAY].each { |cap| GL.Disable(cap) }
        end

        def element_inside_begin(index)
          GL.Begin(GL::POINTS)
          GL.ArrayElement(index)
        ensure
          GL.End
        end

        def test_enabled_through_enable_without_a_pointer
          GL.Enable(GL::COLOR_ARRAY)
          assert_raises(ArgumentError) { element_inside_begin(0) }
          GL.Disable(GL::COLOR_ARRAY)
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
      end
    RUBY
    assert_match(/^2 runs, /, assert_in_engine_tests_pass(tests).stdout)
  end
end
