# Read-backs whose format and type OpenGL does not handle: the binding returns nil without
# calling OpenGL. On Mesa, stencil values read as bitmaps never return, and GetTexImage of index
# formats or bitmaps crashes or writes past the String.
require 'harness'

class GlReadBackPairsTest < Minitest::Test
  include Harness::InEngine

  def test_refused_pairs_return_nil_and_the_usual_ones_still_read
    assert_in_engine_tests_pass(<<~'RUBY', runs: 2, timeout: 60)
      NB.open_screen(32, 32, { :stencil => 8, :depth => 24 })

      class ReadBackPairsTest < Minitest::Test
        def texture(internal, format, side = 5)
          texture = GL.GenTextures(1).first
          GL.BindTexture(GL::TEXTURE_2D, texture)
          GL.TexImage2D(GL::TEXTURE_2D, 0, internal, side, side, 0, format, GL::UNSIGNED_BYTE, nil)
          texture
        end

        def test_stencil_bitmap_read_pixels
          assert_nil GL.ReadPixels(0, 0, 8, 1, GL::STENCIL_INDEX, GL::BITMAP)
          assert_equal 8, GL.ReadPixels(0, 0, 8, 1, GL::STENCIL_INDEX, GL::UNSIGNED_BYTE).bytesize
        end

        def test_index_formats_and_bitmaps_in_get_tex_image
          colour = texture(GL::RGBA, GL::RGBA)
          [[GL::COLOR_INDEX, GL::BITMAP], [GL::COLOR_INDEX, GL::UNSIGNED_BYTE],
           [GL::STENCIL_INDEX, GL::UNSIGNED_BYTE], [GL::RGBA, GL::BITMAP]].each do |format, type|
            assert_nil GL.GetTexImage(GL::TEXTURE_2D, 0, format, type), [format, type].inspect
          end
          assert_equal 100, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGBA, GL::UNSIGNED_BYTE).bytesize
          depth = texture(GL::DEPTH_COMPONENT, GL::DEPTH_COMPONENT)
          assert_nil GL.GetTexImage(GL::TEXTURE_2D, 0, GL::COLOR_INDEX, GL::BYTE)
          assert_equal 100, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::DEPTH_COMPONENT, GL::FLOAT).bytesize
          GL.DeleteTextures([colour, depth])
          GL.GetError
        end
      end
    RUBY
  end
end
