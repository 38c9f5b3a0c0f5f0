# The kit's drawing: quads, textures and regions, the sprite batch, fonts and shapes, checked
# on the pixels the engine reads back.
require 'harness'

class KitDrawingTest < Minitest::Test
  include Harness::InEngine

  HELPERS = <<~'RUBY'
    NB.open_screen(128, 128)
    module ScreenHelpers
      def setup
        NB.clear_color(0, 0, 0, 1)
        NB.clear_screen
      end

      def pixel(x, y)
        NB::Image.get_screen.byteslice((y * NB.screen_w + x) * 4, 3).bytes
      end

      # Coordinates of every pixel that is not black, as [x, y] pairs.
      def lit
        screen = NB::Image.get_screen
        (0...NB.screen_h).flat_map { |y| (0...NB.screen_w).select { |x| screen.getbyte((y * NB.screen_w + x) * 4 + 3 - 3 + 0) + screen.getbyte((y * NB.screen_w + x) * 4 + 1) + screen.getbyte((y * NB.screen_w + x) * 4 + 2) > 0 }.map { |x| [x, y] } }
      end

      # A texture of distinct opaque colours, pixel (i, j) = [40 * i, 40 * j, 200].
      def grid_texture(w, h, **options)
        data = (0...h).flat_map { |j| (0...w).flat_map { |i| [40 * i, 40 * j, 200, 255] } }.pack('C*')
        Nimbrel::Texture.from_pixels(data, w, h, smooth: false, **options)
      end
    end
  RUBY

  def run_tests(source, runs:, files: {})
    assert_in_engine_tests_pass(HELPERS + source, runs: runs, load_extra: "require 'nimbrel'\n", files: files)
  end

  def test_quads_textures_and_regions
    run_tests(<<~'RUBY', runs: 6)
      class QuadTest < Minitest::Test
        include ScreenHelpers

        def test_quad_corners
          [
            [[10, 20, 4, 2, 0, 0, 0], [10, 20, 14, 20, 14, 22, 10, 22]],
            [[10, 20, 4, 2, 0, 0.5, 0.5], [8, 19, 12, 19, 12, 21, 8, 21]],
            [[0, 0, 2, 2, 90, 0, 0], [0, 0, 0, 2, -2, 2, -2, 0]],
            [[5, 5, 2, 2, 180, 0.5, 0.5], [6, 6, 4, 6, 4, 4, 6, 4]]
          ].each do |args, corners|
            out = []
            Nimbrel.push_quad(out, *args)
            corners.zip(out).each { |want, got| assert_in_delta want, got, 1e-9, args.inspect }
          end
        end

        def test_texture_lands_pixel_exact_with_origin_scale_and_source
          t = grid_texture(4, 2)
          t.draw(10, 20)
          assert_equal [0, 0, 200], pixel(10, 20)
          assert_equal [120, 40, 200], pixel(13, 21)
          assert_equal [0, 0, 0], pixel(14, 20)
          t.draw(50, 50, origin: [0.5, 0.5], scale: 2)        # 8 x 4, centred
          assert_equal [0, 0, 200], pixel(46, 48)
          assert_equal [120, 40, 200], pixel(53, 51)
          assert_equal [0, 0, 0], pixel(54, 51)
          t.draw(80, 80, source: [2, 1, 2, 1])                 # the region at (2, 1), 2 x 1
          t.region(2, 1, 2, 1).draw(80, 90, scale_x: 3, scale_y: 2)
          assert_equal [[80, 80], [81, 80]], lit.select { |_, y| y == 80 }
          assert_equal [80, 40, 200], pixel(80, 80)
          assert_equal [120, 40, 200], pixel(85, 91)
          assert_equal 6, lit.count { |_, y| y == 91 }
        end

        def test_rotation_turns_about_the_origin
          t = grid_texture(4, 2)
          t.draw(20, 20, angle: 90)             # 4 x 2 becomes 2 wide, 4 high, left of x = 20
          assert_equal [0, 0, 200], pixel(19, 20)
          assert_equal [120, 0, 200], pixel(19, 23)
          assert_equal [120, 40, 200], pixel(18, 23)
          assert_equal 8, lit.size
        end

        def test_tints_and_both_alpha_kinds
          white = ([255] * 4).pack('C*')
          half = [255, 255, 255, 128].pack('C*')
          Nimbrel::Texture.from_pixels(white, 1, 1).draw(1, 1, color: [1, 0, 0, 0.5])
          Nimbrel::Texture.from_pixels(half, 1, 1, premultiplied: false).draw(3, 1)
          Nimbrel::Texture.from_pixels(white, 1, 1).draw(5, 1, color: [0, 1, 0])
          assert_in_delta 128, pixel(1, 1)[0], 1
          assert_equal 0, pixel(1, 1)[1]
          assert_in_delta 128, pixel(3, 1)[0], 1
          assert_equal [0, 255, 0], pixel(5, 1)
        end

        def test_padding_to_power_of_two_draws_the_same_picture
          Nimbrel::Texture.pad_to_power_of_two = true
          padded = grid_texture(3, 3)
          assert_equal [4, 4], [padded.stored_width, padded.stored_height]
          padded.draw(10, 10, scale: 2)
          Nimbrel::Texture.pad_to_power_of_two = false
          plain = grid_texture(3, 3)
          assert_equal [3, 3], [plain.stored_width, plain.stored_height]
          plain.draw(30, 10, scale: 2)
          6.times { |dy| 6.times { |dx| assert_equal pixel(30 + dx, 10 + dy), pixel(10 + dx, 10 + dy) } }
        ensure
          Nimbrel::Texture.pad_to_power_of_two = nil
        end

        def test_mistakes_raise_clear_errors
          [
            [ArgumentError, /holds 3 bytes; 1 x 1 needs 4/, -> { Nimbrel::Texture.from_pixels('abc', 1, 1) }],
            [ArgumentError, /unsupported pixel format/, -> { Nimbrel::Texture.from_pixels('abcd', 1, 1, format: 7) }],
            [ArgumentError, /positive Integers/, -> { Nimbrel::Texture.from_pixels('abcd', 0, 1) }],
            [TypeError, /must be a String/, -> { Nimbrel::Texture.from_pixels(nil, 1, 1) }],
            [RuntimeError, /"missing.png" can't be opened/, -> { Nimbrel::Texture.load('missing.png') }],
            [ArgumentError, /positive size/, -> { grid_texture(2, 2).region(0, 0, 0, 1) }],
            [ArgumentError, /a source is a Region/, -> { grid_texture(2, 2).draw(0, 0, source: 5) }],
            [ArgumentError, /another texture/, -> { grid_texture(2, 2).draw(0, 0, source: grid_texture(2, 2).full) }],
            [ArgumentError, /a colour is/, -> { grid_texture(2, 2).draw(0, 0, color: 'red') }]
          ].each do |error, message, call|
            assert_match message, assert_raises(error) { call.call }.message
          end
          deleted = grid_texture(2, 2)
          deleted.delete
          assert deleted.deleted?
          assert_match(/texture was deleted/, assert_raises(RuntimeError) { deleted.draw(0, 0) }.message)
        end
      end
    RUBY
  end

  def test_sprite_batch
    run_tests(<<~'RUBY', runs: 3)
      class BatchTest < Minitest::Test
        include ScreenHelpers

        def test_thousands_of_sprites_in_one_draw
          batch = Nimbrel::SpriteBatch.new(grid_texture(1, 1))
          2000.times { |i| batch.add(i % 100, i / 100) }
          batch.draw
          assert_equal 2000, lit.size
          assert_equal 0, GL.IsEnabled(GL::VERTEX_ARRAY)
          assert_equal 0, GL.IsEnabled(GL::TEXTURE_COORD_ARRAY)
          setup
          batch.draw # unchanged: drawn again from the same arrays
          assert_equal 2000, lit.size
          setup
          batch.clear.draw
          assert_empty lit
          assert batch.empty?
        end

        # The game's own arrays are neither read nor changed by a batch's draw.
        def test_the_games_client_arrays_survive
          points = [40.5, 40.5, 42.5, 40.5].pack('f*')
          GL.EnableClientState(GL::VERTEX_ARRAY)
          GL.EnableClientState(GL::NORMAL_ARRAY)
          GL.VertexPointer(2, GL::FLOAT, 0, points)
          GL.NormalPointer(GL::FLOAT, 0, [0, 0, 1].pack('f*')) # one normal: far fewer than the batch's vertices
          batch = Nimbrel::SpriteBatch.new(Nimbrel::Texture.from_pixels(([255] * 4).pack('C*'), 1, 1))
          50.times { |i| batch.add(i, 0, color: [0, 1, 0]) }
          batch.draw
          assert_equal [1, 1], [GL.IsEnabled(GL::VERTEX_ARRAY), GL.IsEnabled(GL::NORMAL_ARRAY)]
          assert_equal [0, 0], [GL.IsEnabled(GL::TEXTURE_COORD_ARRAY), GL.IsEnabled(GL::COLOR_ARRAY)]
          GL.DisableClientState(GL::NORMAL_ARRAY)
          GL.Disable(GL::TEXTURE_2D)
          GL.Color3ub(255, 0, 0)
          GL.DrawArrays(GL::POINTS, 0, 2) # the game's own vertices, still in place
          GL.DisableClientState(GL::VERTEX_ARRAY)
          assert_equal [[255, 0, 0], [255, 0, 0], [0, 255, 0]], [pixel(40, 40), pixel(42, 40), pixel(49, 0)]
          assert_equal 0, GL.GetError
        end

        # The first tinted sprite gives the earlier, untinted ones white.
        def test_tinted_and_untinted_sprites_mix
          batch = Nimbrel::SpriteBatch.new(Nimbrel::Texture.from_pixels(([255] * 4).pack('C*'), 1, 1))
          batch.add(1, 1).add(3, 1, color: [1, 0, 0]).add(5, 1).add(7, 1, source: [0, 0, 1, 1], scale: 2, angle: 0)
          batch.draw
          assert_equal [[255, 255, 255], [255, 0, 0], [255, 255, 255], [255, 255, 255]],
                       [pixel(1, 1), pixel(3, 1), pixel(5, 1), pixel(8, 2)]
          assert_equal 7, lit.size
          assert_equal 4, batch.size
          # A refused sprite leaves the batch as it was.
          assert_raises(ArgumentError) { batch.add(9, 9, color: [1]) }
          assert_raises(TypeError) { batch.add(nil, 9) }
          assert_raises(ArgumentError) { batch.add(9, 9, origin: :center) }
          assert_equal 4, batch.size
          batch.add(20, 20)
          setup
          batch.draw
          assert_equal 8, lit.size
          assert_equal [255, 255, 255], pixel(20, 20)
          assert_raises(TypeError) { Nimbrel::SpriteBatch.new(nil) }
        end
      end
    RUBY
  end

  def test_fonts_and_shapes
    font_sheet = File.binread(File.join(Harness::SOURCE_DIR, 'examples/data/font.png'))
    run_tests(<<~'RUBY', runs: 4, files: { 'font.png' => font_sheet })
      class FontTest < Minitest::Test
        include ScreenHelpers

        def glyph_pixels(char, x0, y0)
          rows = Nimbrel::Font::BUILTIN_GLYPHS.fetch(char).split
          rows.each_with_index.flat_map do |row, r|
            row.each_char.with_index.select { |c, _| c == '#' }.map { |_, c| [x0 + c, y0 + 9 - r] }
          end
        end

        def test_builtin_glyphs_land_as_drawn_in_the_table
          font = Nimbrel::Font.default
          font.draw('Ag', 10, 20)
          expected = glyph_pixels('A', 10, 20) + glyph_pixels('g', 16, 20)
          assert_equal expected.sort, lit.sort
          assert_equal [12, 10], [font.width('Ag'), font.height('Ag')]
          assert_equal [24, 40], [font.width("ab\ncd", scale: 2), font.height("ab\ncd", scale: 2)]
        end

        def test_lines_origin_scale_and_unknown_characters
          font = Nimbrel::Font.default
          font.draw("I\nI", 64, 64, origin: [0.5, 0.5], scale: 2) # a 12 x 40 block from (58, 44)
          xs = lit.map(&:first).uniq.sort
          ys = lit.map(&:last)
          assert_equal [60, 61, 62, 63, 64, 65], xs
          assert_equal [50, 83], [ys.min, ys.max] # glyph rows of the lower and upper line
          setup
          font.draw("\u00e9", 0, 0) # no glyph: the box
          box = lit
          assert_equal 20, box.size
          setup
          font.draw('42', 30, 30)
          digits = lit
          refute_empty digits
          setup
          font.draw(42, 30, 30) # anything with to_s
          assert_equal digits, lit
        end

        def test_font_from_a_glyph_sheet
          mono = Nimbrel::Font.load('font.png', cell_width: 10, cell_height: 16)
          assert_equal [30, 16], [mono.width('iWi'), mono.height('x')]
          proportional = Nimbrel::Font.load('font.png', cell_width: 10, cell_height: 16, proportional: true)
          assert_operator proportional.width('.'), :<, proportional.width('W') - 3
          assert_equal 5, proportional.width(' ')
          # Each glyph inside its cell, the second one advanced by the first one's width.
          proportional.draw('H', 10, 10)
          h = lit
          refute_empty h
          assert h.all? { |x, y| (10...10 + proportional.width('H')).cover?(x) && (10...26).cover?(y) }, h.inspect
          setup
          proportional.draw('i', 10 + proportional.width('H'), 10)
          i = lit
          refute_empty i
          setup
          proportional.draw('Hi', 10, 10)
          assert_equal (h | i).sort, lit.sort
          [
            [ArgumentError, /holds 48 cells of 10 x 32; 95 characters/, -> { Nimbrel::Font.load('font.png', cell_width: 10, cell_height: 32) }],
            [ArgumentError, /cell size/, -> { Nimbrel::Font.load('font.png', cell_width: 0, cell_height: 16) }],
            [RuntimeError, /can't be opened/, -> { Nimbrel::Font.load('none.png', cell_width: 8, cell_height: 8) }]
          ].each { |error, message, call| assert_match message, assert_raises(error) { call.call }.message }
        end

        def test_shapes
          Nimbrel::Graphics.rect(10, 10, 4, 3, color: [0, 0, 1])
          Nimbrel::Graphics.line(0.5, 100.5, 20.5, 100.5, color: [1, 1, 0])
          assert_equal 12 + 20, lit.size
          assert_equal [0, 0, 255], pixel(13, 12)
          assert_equal [255, 255, 0], pixel(5, 100)
          Nimbrel::Graphics.clear([0, 1, 0])
          assert_equal [0, 255, 0], pixel(64, 64)
        end
      end
    RUBY
  end
end
