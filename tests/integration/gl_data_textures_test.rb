# Texture uploads from NB::Image records, read-backs, copies and texture names, checked inside
# the engine on a real OpenGL context.
require 'harness'
require 'zlib'

class GlDataTexturesTest < Minitest::Test
  include Harness::InEngine

  # A minimal PNG writer (8-bit, no interlace) so the fixtures are made here, rows top-down.
  def self.png(width, height, color_type, rows)
    chunk = lambda do |type, data|
      [data.bytesize].pack('N') + type + data + [Zlib.crc32(type + data)].pack('N')
    end
    raw = rows.map { |row| "\0".b + row.pack('C*') }.join
    "\x89PNG\r\n\x1a\n".b + chunk.call('IHDR', [width, height, 8, color_type, 0, 0, 0].pack('NNCCCCC')) +
      chunk.call('IDAT', Zlib::Deflate.deflate(raw)) + chunk.call('IEND', '')
  end

  # 3 x 3 pictures, top row first as in the file.
  RGBA_ROWS = [[200, 10, 20, 255, 30, 220, 40, 128, 50, 60, 230, 0],
               [70, 80, 90, 255, 100, 110, 120, 64, 130, 140, 150, 255],
               [160, 170, 180, 32, 190, 200, 210, 255, 220, 230, 240, 16]].freeze
  GREY_ALPHA_ROWS = [[10, 255, 20, 128, 30, 0], [40, 255, 50, 64, 60, 255], [70, 32, 80, 255, 90, 16]].freeze

  IN_ENGINE = <<~'RUBY'
    NB.open_screen(64, 64, {})

    module Draw
      module_function

      def rgb(x, y, w, h) = GL.ReadPixels(x, y, w, h, GL::RGB, GL::UNSIGNED_BYTE)

      def clear
        GL.ClearColor(0, 0, 0, 1)
        GL.Clear(GL::COLOR_BUFFER_BIT)
      end

      # A w x h quad at the origin showing the whole texture, one texel per pixel.
      def textured_quad(texture, w, h)
        GL.Enable(GL::TEXTURE_2D)
        GL.BindTexture(GL::TEXTURE_2D, texture)
        GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::NEAREST)
        GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, GL::NEAREST)
        GL.Color4f(1, 1, 1, 1)
        GL.Begin(GL::QUADS)
        [[0, 0], [1, 0], [1, 1], [0, 1]].each do |s, t|
          GL.TexCoord2f(s, t)
          GL.Vertex2f(s * w, t * h)
        end
        GL.End()
        GL.Disable(GL::TEXTURE_2D)
      end

      def texture_of(data, w, h, format, internal = format)
        texture = GL.GenTextures(1).first
        GL.BindTexture(GL::TEXTURE_2D, texture)
        GL.TexImage2D(GL::TEXTURE_2D, 0, internal, w, h, 0, format, GL::UNSIGNED_BYTE, data)
        texture
      end
    end

    class TextureUploadTest < Minitest::Test
      def setup
        GL.PixelStorei(GL::UNPACK_ALIGNMENT, 4)
        GL.PixelStorei(GL::PACK_ALIGNMENT, 4)
      end

      def teardown = assert_equal(0, GL.GetError)

      # Each loader's layout uploads, draws bottom row first and downloads unchanged.
      def test_images_of_every_layout_upload_draw_and_read_back
        {
          load_png_rgba: [GL::RGBA, EXPECT[:rgba], ->(px) { px.each_slice(4).flat_map { |p| p[0, 3] } }],
          load_png_rgb: [GL::RGB, EXPECT[:rgb], ->(px) { px }],
          load_png_lum: [GL::LUMINANCE, EXPECT[:grey], ->(px) { px.flat_map { |l| [l, l, l] } }],
          load_png_lum_as_alpha: [GL::ALPHA, EXPECT[:grey], ->(px) { px.flat_map { [255, 255, 255] } }],
          load_png_luma: [GL::LUMINANCE_ALPHA, EXPECT[:grey_alpha], ->(px) { px.each_slice(2).flat_map { |l, _| [l, l, l] } }],
        }.each do |loader, (format, expected, shown)|
          file = loader.to_s.include?('rgb') ? 'colour.png' : 'grey.png'
          image = NB::Image.public_send(loader, file)
          assert_equal [format, 3, 3], [image.format, image.width, image.height], loader
          assert_equal expected, image.data.unpack('C*'), loader
          Draw.clear
          texture = Draw.texture_of(image.data, image.width, image.height, image.format)
          Draw.textured_quad(texture, 3, 3)
          assert_equal shown.call(expected), Draw.rgb(0, 0, 3, 3).unpack('C*'), loader
          assert_equal image.data, GL.GetTexImage(GL::TEXTURE_2D, 0, format, GL::UNSIGNED_BYTE), loader
          GL.DeleteTextures([texture])
        end
      end

      def test_sub_image_patches_a_region_and_undefined_levels_are_empty
        texture = Draw.texture_of("\x10".b * 48, 4, 4, GL::RGB)
        assert_nil GL.TexSubImage2D(GL::TEXTURE_2D, 0, 1, 2, 3, 1, GL::RGB, GL::UNSIGNED_BYTE, "\xAA\xBB\xCC".b * 3)
        rows = GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGB, GL::UNSIGNED_BYTE).unpack('C*').each_slice(12).to_a
        assert_equal [[0x10] * 12] * 2 + [[0x10] * 3 + [0xAA, 0xBB, 0xCC] * 3, [0x10] * 12], rows
        assert_equal '', GL.GetTexImage(GL::TEXTURE_2D, 3, GL::RGB, GL::UNSIGNED_BYTE)
        assert_equal 4 * 4 * 4 * 4, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGBA, GL::FLOAT).bytesize
        GL.DeleteTextures([texture])
      end

      # Rows of 9 bytes are not a multiple of the default alignment of 4: the Strings stay
      # tightly packed whatever the script's pixel-store settings, and the settings survive.
      def test_odd_width_rgb_rows_at_any_alignment
        data = (1..27).to_a.pack('C*')
        [4, 1, 8].each do |alignment|
          GL.PixelStorei(GL::UNPACK_ALIGNMENT, alignment)
          GL.PixelStorei(GL::PACK_ALIGNMENT, alignment)
          GL.PixelStorei(GL::UNPACK_ROW_LENGTH, 7)
          texture = Draw.texture_of(data, 3, 3, GL::RGB)
          assert_equal data, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGB, GL::UNSIGNED_BYTE), alignment
          Draw.clear
          Draw.textured_quad(texture, 3, 3)
          assert_equal data, Draw.rgb(0, 0, 3, 3), alignment
          assert_equal 27, Draw.rgb(0, 0, 3, 3).bytesize
          assert_equal [alignment.to_f, alignment.to_f, 7.0],
                       [GL.GetDoublev(GL::UNPACK_ALIGNMENT), GL.GetDoublev(GL::PACK_ALIGNMENT),
                        GL.GetDoublev(GL::UNPACK_ROW_LENGTH)]
          GL.PixelStorei(GL::UNPACK_ROW_LENGTH, 0)
          error = assert_raises(ArgumentError) do
            GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGB, 3, 3, 0, GL::RGB, GL::UNSIGNED_BYTE, data[0, 26])
          end
          assert_equal 'string length:26', error.message
          assert_equal data, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGB, GL::UNSIGNED_BYTE), 'unchanged'
          GL.DeleteTextures([texture])
        end
      end

      def test_unsupported_format_or_type_returns_nil_without_calling_opengl
        texture = Draw.texture_of("\x01\x02\x03\x04".b * 4, 2, 2, GL::RGBA)
        bgra = 0x80E1
        assert_nil GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 1, 1, 0, bgra, GL::UNSIGNED_BYTE, "\xFF".b * 4)
        assert_nil GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 1, 1, 0, GL::RGBA, GL::DOUBLE, "\xFF".b * 32)
        assert_nil GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 1, 1, 0, bgra, GL::UNSIGNED_BYTE, nil)
        assert_nil GL.TexSubImage2D(GL::TEXTURE_2D, 0, 0, 0, 1, 1, bgra, GL::UNSIGNED_BYTE, "\xFF".b * 4)
        assert_nil GL.ReadPixels(0, 0, 2, 2, bgra, GL::UNSIGNED_BYTE)
        assert_nil GL.ReadPixels(0, 0, 2, 2, GL::RGBA, GL::DOUBLE)
        assert_nil GL.GetTexImage(GL::TEXTURE_2D, 0, bgra, GL::UNSIGNED_BYTE)
        assert_equal "\x01\x02\x03\x04".b * 4, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGBA, GL::UNSIGNED_BYTE)
        GL.DeleteTextures([texture])
      end

      def test_storage_without_data_then_filled_by_a_copy
        Draw.clear
        GL.Color3ub(255, 0, 0)
        GL.Recti(0, 0, 2, 2)
        texture = GL.GenTextures(1).first
        GL.BindTexture(GL::TEXTURE_2D, texture)
        assert_nil GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 4, 4, 0, GL::RGBA, GL::UNSIGNED_BYTE, nil)
        assert_equal 64, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGBA, GL::UNSIGNED_BYTE).bytesize
        GL.CopyTexSubImage2D(GL::TEXTURE_2D, 0, 1, 1, 0, 0, 2, 2)
        texels = GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGB, GL::UNSIGNED_BYTE).unpack('C*').each_slice(3).to_a
        assert_equal [255, 0, 0], texels[4 + 1]
        assert_equal [255, 0, 0], texels[8 + 2]
        GL.CopyTexImage2D(GL::TEXTURE_2D, 0, GL::RGB, 0, 0, 2, 2, 0)
        assert_equal [255, 0, 0] * 4, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGB, GL::UNSIGNED_BYTE).unpack('C*')
        GL.DeleteTextures([texture])

        one_d = GL.GenTextures(1).first
        GL.BindTexture(GL::TEXTURE_1D, one_d)
        GL.CopyTexImage1D(GL::TEXTURE_1D, 0, GL::RGB, 0, 0, 4, 0)
        GL.CopyTexSubImage1D(GL::TEXTURE_1D, 0, 0, 2, 0, 1)
        assert_equal [0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0],
                     GL.GetTexImage(GL::TEXTURE_1D, 0, GL::RGB, GL::UNSIGNED_BYTE).unpack('C*')
        GL.DeleteTextures([one_d])
      end

      # Mesa's two-dimensional copies read a row outside its own buffer into the texture while a
      # colour transfer is in force: refused then, and never compiled into a list (which could
      # run under one). One-dimensional copies read correctly and are left alone.
      def test_two_dimensional_copies_refused_under_a_pixel_transfer
        Draw.clear
        texture = GL.GenTextures(1).first
        GL.BindTexture(GL::TEXTURE_2D, texture)
        GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 4, 4, 0, GL::RGBA, GL::UNSIGNED_BYTE, nil)
        copies = [-> { GL.CopyTexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, 0, 0, 4, 4, 0) },
                  -> { GL.CopyTexSubImage2D(GL::TEXTURE_2D, 0, 0, 0, 0, 0, 2, 2) }]
        [[GL::RED_SCALE, 0.5, 1], [GL::ALPHA_BIAS, 0.25, 0], [GL::INDEX_SHIFT, 1, 0],
         [GL::INDEX_OFFSET, -2, 0], [GL::MAP_COLOR, 1, 0]].each do |pname, value, identity|
          GL.PixelTransferf(pname, value)
          copies.each do |copy|
            error = assert_raises(ArgumentError) { copy.call }
            assert_match(/not while a pixel transfer is in force/, error.message)
          end
          one_d = GL.GenTextures(1).first
          GL.BindTexture(GL::TEXTURE_1D, one_d)
          GL.CopyTexImage1D(GL::TEXTURE_1D, 0, GL::RGB, 0, 0, 4, 0)
          GL.DeleteTextures([one_d])
          GL.PixelTransferf(pname, identity)
        end
        copies.each(&:call)
        assert_equal 0, GL.GetError
        GL.DeleteLists(1, 1)
        GL.NewList(1, GL::COMPILE)
        copies.each do |copy|
          assert_match(/not compiled into display lists/, assert_raises(ArgumentError) { copy.call }.message)
        end
        GL.EndList
        GL.DeleteTextures([texture])
      end

      def test_copy_pixels
        Draw.clear
        GL.Color3ub(0, 255, 0)
        GL.Recti(0, 0, 1, 1)
        GL.RasterPos2i(10, 10)
        assert_nil GL.CopyPixels(0, 0, 1, 1, GL::COLOR)
        assert_equal [0, 255, 0], Draw.rgb(10, 10, 1, 1).unpack('C*')
      end

      def test_texture_names
        names = GL.GenTextures(3)
        assert_equal 3, names.uniq.size
        assert(names.all? { |n| n.is_a?(Integer) })
        assert_equal [], GL.GenTextures(0)
        assert_equal 0, GL.IsTexture(names[0])
        GL.BindTexture(GL::TEXTURE_2D, names[0])
        assert_equal 1, GL.IsTexture(names[0])
        GL.BindTexture(GL::TEXTURE_2D, names[1])
        assert_nil GL.DeleteTextures([names[0], names[1]])
        assert_equal [0, 0], [GL.IsTexture(names[0]), GL.IsTexture(names[1])]
        assert_nil GL.DeleteTextures([])
        GL.DeleteTextures([names[2]])
      end

      def test_upload_strings_are_not_kept
        data = "\x05".b * 16
        texture = Draw.texture_of(data, 2, 2, GL::RGBA)
        refute data.frozen?
        data.replace('changed')
        assert_equal "\x05".b * 16, GL.GetTexImage(GL::TEXTURE_2D, 0, GL::RGBA, GL::UNSIGNED_BYTE)
        GL.DeleteTextures([texture])
      end
    end
  RUBY

  def test_in_engine
    flip = ->(rows) { rows.reverse.flatten }
    grey = GREY_ALPHA_ROWS.map { |row| row.each_slice(2).map(&:first) }
    expect = {
      rgba: flip.call(RGBA_ROWS),
      rgb: flip.call(RGBA_ROWS.map { |row| row.each_slice(4).flat_map { |p| p[0, 3] } }),
      grey: flip.call(grey),
      grey_alpha: flip.call(GREY_ALPHA_ROWS),
    }
    files = {
      'colour.png' => self.class.png(3, 3, 6, RGBA_ROWS),
      'grey.png' => self.class.png(3, 3, 4, GREY_ALPHA_ROWS),
    }
    source = "EXPECT = #{expect.inspect}.freeze\n" + IN_ENGINE
    assert_in_engine_tests_pass(source, runs: 9, files: files)
  end
end
