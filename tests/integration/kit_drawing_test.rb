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
    run_tests(<<~'RUBY', runs: 12)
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

        # A sheet's grid counts rows from the top, as an image editor does.
        def test_grid_cells_in_the_editors_coordinates
          sheet = grid_texture(4, 6)
          grid = sheet.grid(2, 3)
          assert_equal [2, 2], [grid.columns, grid.rows]
          assert_equal [[0, 3], [2, 3], [0, 0], [2, 0]], grid.to_a.map { |cell| [cell.x, cell.y] }
          assert_same grid[1, 1], grid.to_a[3]
          grid[0, 0].draw(10, 10)
          assert_equal [0, 120, 200], pixel(10, 10)  # the picture's top-left cell: texels (0, 3)..
          grid[1, 1].draw(20, 10)
          assert_equal [80, 0, 200], pixel(20, 10)   # its bottom-right one starts at texel (2, 0)
          [[2, 0], [0, -1], [0.5, 0], [nil, 1]].each do |cell|
            error = assert_raises(ArgumentError, cell.inspect) { grid[*cell] }
            assert_match(/\Athe grid has 2 x 2 cells of 2 x 3; \[/, error.message)
          end
          [[0, 2], [2, 1.5]].each { |size| assert_raises(ArgumentError, size.inspect) { sheet.grid(*size) } }
        end

        # Named points stand for their fractions wherever an origin is taken.
        def test_named_origins
          t = grid_texture(4, 2)
          Nimbrel::ORIGINS.each do |name, fraction|
            setup
            t.draw(20, 20, origin: name, scale: 2)
            named = lit
            setup
            t.draw(20, 20, origin: fraction, scale: 2)
            assert_equal lit, named, name.inspect
            refute_empty named
          end
          t.draw(64, 64, origin: :top_right)
          assert_equal [0, 0, 200], pixel(60, 62)
          setup
          Nimbrel::SpriteBatch.new(t).add(64, 64, origin: :center).draw
          Nimbrel::Graphics.rect(100, 100, 4, 2, origin: :bottom_right, color: [1, 1, 1])
          Nimbrel::Font.default.draw('I', 30, 30, origin: :top)
          assert_equal [62, 63], lit.select { |x, _| x.between?(50, 80) }.min
          assert_equal [96, 100], lit.select { |x, _| x >= 90 }.min
          assert_equal [[0, 0, 200], [255, 255, 255]], [pixel(62, 63), pixel(99, 101)]
          assert lit.any? { |x, y| x.between?(27, 32) && y.between?(20, 29) }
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

        # Straight bytes are the default of every way to make a texture, and an alpha-only
        # mask draws its tint where it is opaque and nothing where it is transparent.
        def test_straight_alpha_by_default_and_alpha_masks
          red_half = [255, 0, 0, 128].pack('C*')
          Nimbrel::Texture.from_pixels(red_half, 1, 1).draw(1, 1)
          Nimbrel::Texture.from_image(NB::Image.new(red_half, 1, 1, GL::RGBA)).draw(3, 1)
          Nimbrel::Texture.from_pixels([128, 0, 0, 128].pack('C*'), 1, 1, premultiplied: true).draw(5, 1)
          Nimbrel::Texture.from_pixels([255, 128].pack('C*'), 1, 1, format: GL::LUMINANCE_ALPHA).draw(7, 1)
          [[1, 1], [3, 1], [5, 1]].each { |x, y| assert_in_delta 128, pixel(x, y)[0], 1, "x #{x}" }
          assert_equal [0, 0], pixel(1, 1)[1, 2]
          pixel(7, 1).each { |channel| assert_in_delta 128, channel, 1 }
          mask = Nimbrel::Texture.from_pixels([0, 128, 255, 0].pack('C*'), 4, 1, format: GL::ALPHA, smooth: false)
          mask.draw(10, 10, color: [1, 0, 0])
          mask.draw(10, 20, color: [0, 1, 0, 0.5])
          assert_equal [0, 0, 0], pixel(10, 10)
          assert_in_delta 128, pixel(11, 10)[0], 1
          assert_equal [255, 0, 0], pixel(12, 10)
          assert_equal [0, 0, 0], pixel(13, 10)
          assert_in_delta 128, pixel(12, 20)[1], 1
          batch = Nimbrel::SpriteBatch.new(mask)
          batch.add(10, 30, color: [0, 0, 1]).draw
          assert_equal [[0, 0, 0], [0, 0, 255]], [pixel(10, 30), pixel(12, 30)]
        end

        # Under smooth filtering a region never takes colour from the texels beside it: scaled
        # up, at a fractional position, turned, alone or in a batch.
        def test_regions_of_a_smooth_sheet_do_not_bleed
          sheet = Nimbrel::Texture.from_pixels(([255, 0, 0, 255] * 2 + [0, 255, 0, 255] * 2).pack('C*'), 4, 1)
          red = sheet.region(0, 0, 2, 1)
          green = sheet.region(2, 0, 2, 1)
          red.draw(0, 0, scale: 16)
          red.draw(20.75, 40, scale_x: 4, scale_y: 2)
          red.draw(60, 60, angle: 30, scale: 8, origin: :center)
          green.draw(40, 0, scale: 16)
          Nimbrel::SpriteBatch.new(sheet).add(40.5, 80.25, source: red, scale: 5).add(80, 80.5, source: green, scale: 7).draw
          screen = NB::Image.get_screen
          greenish = redish = 0
          (0...128 * 128).each do |i|
            r, g = screen.getbyte(4 * i), screen.getbyte(4 * i + 1)
            if i % 128 < 40 || (i / 128 >= 40 && i % 128 < 80) # where red was drawn
              assert_equal 0, g, "green at #{i % 128}, #{i / 128}"
              redish += 1 if r > 0
            elsif i / 128 < 16 || (i / 128 >= 80 && i % 128 >= 80)
              assert_equal 0, r, "red at #{i % 128}, #{i / 128}"
              greenish += 1 if g > 0
            end
          end
          assert_operator redish, :>, 650
          assert_operator greenish, :>, 550
          # The whole texture keeps its edges, so a sprite drawn at scale 1 stays exact.
          setup
          sheet.draw(10, 10)
          assert_equal [[255, 0, 0], [255, 0, 0], [0, 255, 0], [0, 255, 0]], (10..13).map { |x| pixel(x, 10) }
        end

        # Every drawer takes blend: for premultiplied and straight textures alike.
        def test_blend_modes
          grey = [0.5, 0.5, 0.5]
          straight = Nimbrel::Texture.from_pixels([255, 0, 0, 128].pack('C*'), 1, 1)
          premultiplied = Nimbrel::Texture.from_pixels([128, 0, 0, 128].pack('C*'), 1, 1, premultiplied: true)
          white = Nimbrel::Texture.from_pixels(([255] * 4).pack('C*'), 1, 1)
          font = Nimbrel::Font.new(white, { 'x' => Nimbrel::Font::Glyph.new(white.full, 1) }, 1)
          drawers = {
            texture: ->(x, blend) { straight.draw(x, 0, blend: blend) },
            premultiplied: ->(x, blend) { premultiplied.full.draw(x, 0, blend: blend) },
            region: ->(x, blend) { white.region(0, 0, 1, 1).draw(x, 0, color: [1, 0, 0, 0.5], blend: blend) },
            font: ->(x, blend) { font.draw('x', x, 0, color: [1, 0, 0, 0.5], blend: blend) },
            rect: ->(x, blend) { Nimbrel::Graphics.rect(x, 0, 1, 1, color: [1, 0, 0, 0.5], blend: blend) },
            batch: ->(x, blend) { Nimbrel::SpriteBatch.new(straight).add(x, 0).draw(blend: blend) }
          }
          # Half-transparent red over grey.
          expected = { alpha: [191, 64, 64], add: [255, 128, 128], multiply: [128, 64, 64] }
          drawers.each do |name, draw|
            expected.each do |blend, want|
              setup
              Nimbrel::Graphics.rect(0, 0, 1, 1, color: grey)
              draw.call(0, blend)
              pixel(0, 0).zip(want).each { |got, w| assert_in_delta w, got, 2, "#{name} #{blend}: #{pixel(0, 0)}" }
            end
          end
          assert_match(/blend is :alpha, :add, :multiply or :keep/,
                       assert_raises(ArgumentError) { white.draw(0, 0, blend: :screen) }.message)
          assert_raises(ArgumentError) { Nimbrel::SpriteBatch.new(white).add(0, 0).draw(blend: 'add') }
        end

        # blend: :keep leaves the game's own blending as it set it; the others set theirs.
        def test_the_games_own_blending_is_kept_when_asked
          white = Nimbrel::Texture.from_pixels(([255] * 4).pack('C*'), 1, 1)
          batch = Nimbrel::SpriteBatch.new(white).add(2, 0, color: [0, 0.5, 0])
          [
            ->(blend) { white.draw(2, 0, color: [0, 0.5, 0], blend: blend) },
            ->(blend) { batch.draw(blend: blend) },
            ->(blend) { Nimbrel::Graphics.rect(2, 0, 1, 1, color: [0, 0.5, 0], blend: blend) }
          ].each do |draw|
            setup
            Nimbrel::Graphics.rect(2, 0, 1, 1, color: [0, 0.5, 0])
            GL.Enable(GL::BLEND)
            GL.BlendFunc(GL::ONE, GL::ONE)
            draw.call(:keep)
            assert_in_delta 255, pixel(2, 0)[1], 1 # added: the game's function
            assert_equal [GL::ONE, GL::ONE], [GL.GetDoublev(GL::BLEND_SRC).to_i, GL.GetDoublev(GL::BLEND_DST).to_i]
            draw.call(nil)
            assert_in_delta 128, pixel(2, 0)[1], 1 # drawn over: the kit's
            assert_equal [GL::ONE, GL::ONE_MINUS_SRC_ALPHA], [GL.GetDoublev(GL::BLEND_SRC).to_i, GL.GetDoublev(GL::BLEND_DST).to_i]
          end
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
            [ArgumentError, /a colour is \[red, green, blue\] or \[red, green, blue, alpha\], not "red"/, -> { grid_texture(2, 2).draw(0, 0, color: 'red') }],
            [ArgumentError, /a colour is \[red, green, blue\] or .*, not \[1, 0\]\z/, -> { grid_texture(2, 2).draw(0, 0, color: [1, 0]) }],
            [ArgumentError, /colour channels are numbers from 0 to 1, not \[1, 0, 2.5\]/, -> { grid_texture(2, 2).draw(0, 0, color: [1, 0, 2.5]) }],
            [ArgumentError, /from 0 to 1, not \[1, 0, 0, -1.5\]/, -> { Nimbrel::SpriteBatch.new(grid_texture(2, 2)).add(0, 0, color: [1, 0, 0, -1.5]) }],
            [ArgumentError, /from 0 to 1, not \[255, 0, 0\]/, -> { Nimbrel::Graphics.rect(0, 0, 1, 1, color: [255, 0, 0]) }],
            [ArgumentError, /from 0 to 1, not \[0, 3, 0\]/, -> { Nimbrel::Graphics.line(0, 0, 1, 1, color: [0, 3, 0]) }],
            [ArgumentError, /a source is a Region or \[x, y, width, height\], not \[0, 0, 1\]/, -> { grid_texture(2, 2).draw(0, 0, source: [0, 0, 1]) }],
            [ArgumentError, /a source is .*, not \[0, 0, 1, 1, 1\]/, -> { Nimbrel::SpriteBatch.new(grid_texture(2, 2)).add(0, 0, source: [0, 0, 1, 1, 1]) }],
            [ArgumentError, /the region \[1, 0, 2, 2\] reaches outside its 2 x 2 texture/, -> { grid_texture(2, 2).region(1, 0, 2, 2) }],
            [ArgumentError, /the region \[-1, 0, 1, 1\] reaches outside/, -> { grid_texture(2, 2).draw(0, 0, source: [-1, 0, 1, 1]) }],
            [ArgumentError, /an origin is \[x, y\] .* or one of :center, .*:top_right, not :middle/, -> { grid_texture(2, 2).draw(0, 0, origin: :middle) }],
            [ArgumentError, /an origin is .*, not \[0.5\]/, -> { Nimbrel::SpriteBatch.new(grid_texture(2, 2)).add(0, 0, origin: [0.5]) }],
            [ArgumentError, /an origin is .*, not "center"/, -> { Nimbrel::Font.default.draw('a', 0, 0, origin: 'center') }],
            [ArgumentError, /an origin is .*, not :centre/, -> { Nimbrel::Graphics.rect(0, 0, 1, 1, origin: :centre) }]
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
    run_tests(<<~'RUBY', runs: 4)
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

        # A display list the game compiles records a batch's or the particles' draw (and shows it
        # too with COMPILE_AND_EXECUTE).
        def test_draws_into_the_games_display_list
          green = Nimbrel::Texture.from_pixels([0, 255, 0, 255].pack('C*'), 1, 1)
          drawers = {
            'batch' => Nimbrel::SpriteBatch.new(green).add(20, 20, scale: 4),
            'particles' => Nimbrel::Particles.new(green, x: 22, y: 22, lifetime: 5, sizes: [4]).tap { |p| p.emit(1) },
          }
          drawers.each do |name, drawer|
            [[GL::COMPILE, [0, 0, 0]], [GL::COMPILE_AND_EXECUTE, [0, 255, 0]]].each do |mode, shown|
              setup
              GL.NewList(1, mode)
              drawer.draw
              GL.EndList
              assert_equal shown, pixel(21, 21), "#{name}, list mode #{mode}"
              setup
              GL.CallList(1)
              assert_equal [0, 255, 0], pixel(21, 21), "#{name}, list called"
            end
            GL.DeleteLists(1, 1)
          end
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
          assert_raises(ArgumentError) { batch.add(9, 9, origin: :centre) }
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

  # The first draw from arrays in a run learns whether OpenGL has the fog-coordinate and
  # secondary-colour arrays, to turn them off while it draws. Inside the Begin of a list compiled
  # with COMPILE_AND_EXECUTE, after an evaluator call, OpenGL answers the draw's other questions
  # but not that one; taking no answer for "none" left the game's secondary-colour array (enabled,
  # no data) on, and the draw read from address zero. Such a draw is refused, as any draw inside a
  # Begin, and the next one outside it draws.
  def test_a_first_draw_where_opengl_will_not_tell_its_version
    run_tests(<<~'RUBY', runs: 1)
      class FirstDrawTest < Minitest::Test
        include ScreenHelpers

        def test_refused_inside_the_lists_begin_then_drawn
          green = Nimbrel::Texture.from_pixels([0, 255, 0, 255].pack('C*'), 1, 1)
          drawers = [Nimbrel::SpriteBatch.new(green).add(20, 20, scale: 4),
                     Nimbrel::Particles.new(green, x: 22, y: 22, lifetime: 5, sizes: [4]).tap { |p| p.emit(1) }]
          GL.EnableClientState(0x845E) # the secondary colour array, which holds no data
          GL.NewList(1, GL::COMPILE_AND_EXECUTE)
          GL.Begin(GL::POLYGON)
          GL.EvalCoord1d(0.5)
          drawers.each(&:draw)
          GL.End
          GL.EndList
          GL.GetError
          assert_equal 1, GL.IsEnabled(0x845E)
          drawers.each do |drawer|
            setup
            drawer.draw
            assert_equal [0, 255, 0], pixel(21, 21), drawer.class.name
            assert_equal 1, GL.IsEnabled(0x845E)
          end
          GL.DisableClientState(0x845E)
          GL.DeleteLists(1, 1)
          assert_equal 0, GL.GetError
        end
      end
    RUBY
  end

  def test_fonts_and_shapes
    font_sheet = File.binread(File.join(Harness::SOURCE_DIR, 'examples/data/font.png'))
    bold = File.binread('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf')
    run_tests(<<~'RUBY', runs: 5, files: { 'font.png' => font_sheet, 'bold.ttf' => bold })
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

        # Outline fonts: a TrueType file the game ships and the built-in face at any size, with
        # glyphs on their baseline, alignment and wrapping.
        def test_outline_fonts
          font = Nimbrel::Font.load('bold.ttf', size: 32)
          font.draw('T', 10, 10)
          ink = lit
          rows = ink.group_by(&:last).transform_values(&:size)
          top, bottom = rows.keys.max, rows.keys.min
          assert_operator rows[top], :>, 3 * rows[bottom] # the bar on top, the stem below
          assert_equal 10 + 8, bottom # the T stands on the baseline, the descender's height up
          assert_in_delta 23, top - bottom + 1, 2
          assert_equal [255, 255, 255], ink.map { |x, y| pixel(x, y) }.max
          assert ink.any? { |x, y| pixel(x, y)[0].between?(30, 220) } # smooth edges
          setup
          font.draw('T', 10, 10, color: [1, 0, 0])
          assert_equal [255, 0, 0], lit.map { |x, y| pixel(x, y) }.max

          [12, 24, 64].each do |size|
            setup
            outline = Nimbrel::Font.default(size: size)
            assert_same outline, Nimbrel::Font.default(size: size)
            outline.draw('Hg', 0, 0)
            xs, ys = lit.map(&:first), lit.map(&:last)
            assert_in_delta size * 1.3, xs.max - xs.min, size * 0.5, "size #{size}"
            assert_in_delta size * 1.0, ys.max - ys.min, size * 0.3, "size #{size}"
          end

          small = Nimbrel::Font.default(size: 12)
          text = 'one two three four five six'
          lines = small.wrap(text, 60)
          assert_operator lines.size, :>=, 3
          assert_equal text, lines.join(' ')
          lines.each { |line| assert_operator small.width(line), :<=, 60, line if line.include?(' ') }
          assert_equal lines.size * small.line_height, small.height(text, wrap: 60)
          %i[left center right].each do |align|
            setup
            small.draw("ab\nabcdefgh", 20, 20, align: align, wrap: 100)
            short = lit.select { |_, y| y >= 20 + small.line_height }.map(&:first)
            long = lit.select { |_, y| y < 20 + small.line_height }.map(&:first)
            case align
            when :left then assert_in_delta long.min, short.min, 1
            when :right then assert_in_delta 120, short.max, 2
            when :center then assert_in_delta 70, (short.min + short.max) / 2.0, 2
            end
          end
          [
            [RuntimeError, /"missing.ttf" cannot be opened/, -> { Nimbrel::Font.load('missing.ttf', size: 20) }],
            [RuntimeError, /"font.png" is not a font FreeType can read/, -> { Nimbrel::Font.load('font.png', size: 20) }],
            [ArgumentError, /size is whole pixels from 1 to 1024, not 0/, -> { Nimbrel::Font.default(size: 0) }],
            [ArgumentError, /size: .* or cell_width: and cell_height: .*, not both/, -> { Nimbrel::Font.load('bold.ttf', size: 9, cell_width: 8) }],
            [ArgumentError, /align is :left, :center or :right, not :middle/, -> { small.draw('a', 0, 0, align: :middle) }],
            [ArgumentError, /wrap is a width in pixels above 0, not -5/, -> { small.draw('a', 0, 0, wrap: -5) }]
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
