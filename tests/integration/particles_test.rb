# The kit's particles in the engine: where they land, their colour, size and blending over a
# life, what an emitter throws, and the mistakes it refuses, checked on the pixels read back.
require 'harness'

class ParticlesTest < Minitest::Test
  include Harness::InEngine

  TESTS = <<~'RUBY'
    NB.open_screen(64, 64)
    class ParticlesTest < Minitest::Test
      def setup
        NB.clear_color(0, 0, 0, 1)
        NB.clear_screen
      end

      def pixel(x, y)
        NB::Image.get_screen.byteslice((y * NB.screen_w + x) * 4, 3).bytes
      end

      def lit
        screen = NB::Image.get_screen
        (0...64).flat_map { |y| (0...64).select { |x| screen.byteslice((y * 64 + x) * 4, 3).bytes.sum > 0 }.map { |x| [x, y] } }
      end

      def white(w = 2, h = 2) = Nimbrel::Texture.from_pixels("\xFF".b * (w * h * 4), w, h, smooth: false)

      # One still particle thrown at (x, y), which lives 2 s.
      def one(image, **options)
        Nimbrel::Particles.new(image, lifetime: 2, **options).tap { |p| p.emit(1) }
      end

      def square(x0, y0, side) = (y0...y0 + side).flat_map { |y| (x0...x0 + side).map { |x| [x, y] } }

      def test_a_particle_is_its_image_centred_on_its_place_and_grows_and_changes_colour_with_age
        particles = one(white, x: 21, y: 21, colors: [[1, 0, 0], [0, 0, 1]], sizes: [1, 3])
        particles.draw
        assert_equal square(20, 20, 2), lit.sort_by(&:reverse)
        assert_equal [255, 0, 0], pixel(20, 20)
        setup
        particles.update(1).draw # half its life: twice the size, half red and half blue
        assert_equal square(19, 19, 4), lit.sort_by(&:reverse)
        pixel(19, 19).zip([128, 0, 128]).each { |got, want| assert_in_delta want, got, 1 }
        setup
        particles.update(1).draw # its life is over
        assert_empty lit
        assert particles.empty?
      end

      def test_regions_and_untextured_squares
        data = (0...2).flat_map { |j| (0...4).flat_map { |i| [40 * i, 40 * j, 200, 255] } }.pack('C*')
        grid = Nimbrel::Texture.from_pixels(data, 4, 2, smooth: false)
        one(grid.region(2, 1, 2, 1), x: 11, y: 10.5).draw
        assert_equal [[80, 40, 200], [120, 40, 200]], [pixel(10, 10), pixel(11, 10)]
        assert_equal 2, lit.size
        setup
        one(nil, x: 30.5, y: 30.5, sizes: [3], colors: [[0, 1, 0]]).draw # pixels, without an image
        assert_equal square(29, 29, 3), lit.sort_by(&:reverse)
        assert_equal [0, 255, 0], pixel(29, 29)
        assert_equal 0, GL.IsEnabled(GL::TEXTURE_2D)
      end

      def test_speed_direction_and_gravity_move_them
        moving = one(white, x: 11, y: 31, speed: 20, direction: 0)
        falling = one(white, x: 41, y: 51, gravity: [0, -40], colors: [[0, 1, 0]])
        4.times { [moving, falling].each { |p| p.update(0.25) } } # 20 px right; the other falls 0.25 * 40 * (1 + 2 + 3 + 4) / 4
        moving.draw
        falling.draw
        assert_equal [[30, 30], [31, 30], [30, 31], [31, 31]], lit.select { |x, _| x < 35 }
        assert_equal [[40, 25], [41, 25], [40, 26], [41, 26]], lit.select { |x, _| x > 35 }
      end

      # The newest particle is drawn on top; :add adds, :alpha covers.
      def test_order_and_blending
        t = white(1, 1)
        particles = one(t, x: 5.5, y: 5.5, colors: [[1, 0, 0], [0, 0, 1]])
        particles.update(1.9)
        particles.emit(1)
        particles.draw
        assert_equal [255, 0, 0], pixel(5, 5)
        [[:alpha, 128], [:add, 255]].each_with_index do |(blend, red), i|
          dim = one(t, x: 20.5 + i, y: 20.5, colors: [[0.5, 0, 0]], blend: blend)
          dim.emit(1)
          dim.draw
          assert_in_delta red, pixel(20 + i, 20)[0], 1, blend.inspect
        end
      end

      def test_rate_lifetime_max_and_stop
        particles = Nimbrel::Particles.new(white, rate: 10, lifetime: 1)
        assert_equal 0, particles.update(0.05).count
        particles.update(0.45)
        assert_equal 5, particles.count
        particles.update(0.5)
        assert_equal 10, particles.count
        particles.update(0.25) # two and a half owed
        assert_equal 12, particles.count
        particles.update(0.25) # the first five die; three owed
        assert_equal 10, particles.count
        particles.max = 3
        assert_equal 3, particles.count
        assert_equal 0, particles.emit(5)
        particles.stop.update(2)
        assert_equal [0, false], [particles.count, particles.active?]
        assert_equal 3, particles.emit(5)
        particles.clear.start
        assert particles.active?
        assert particles.empty?
      end

      def test_the_same_seed_throws_the_same_particles
        reseeded = Nimbrel::Particles.new(nil, x: 32, y: 32, seed: 5, speed: 5..25, spread: 360, lifetime: 0.5..1.5, rate: 40)
        3.times { reseeded.update(0.1) } # its numbers used, then started again from seed 1
        shots = [1, 1, 2, :again].map do |seed|
          setup
          p = if seed == :again
                reseeded.clear.tap { |r| r.seed = 1 }
              else
                Nimbrel::Particles.new(nil, x: 32, y: 32, seed: seed, speed: 5..25, spread: 360, lifetime: 0.5..1.5, rate: 40)
              end
          5.times { p.update(0.1) }
          p.draw
          lit
        end
        assert_equal shots[0], shots[1]
        refute_equal shots[0], shots[2]
        assert_equal shots[0], shots[3]
        assert_operator shots[0].size, :>=, 10
      end

      # The game's own arrays are neither read nor changed by the particles' draw.
      def test_the_games_client_arrays_survive
        GL.EnableClientState(GL::VERTEX_ARRAY)
        GL.EnableClientState(GL::NORMAL_ARRAY)
        GL.VertexPointer(2, GL::FLOAT, 0, [40.5, 40.5, 42.5, 40.5].pack('f*'))
        GL.NormalPointer(GL::FLOAT, 0, [0, 0, 1].pack('f*')) # one normal: far fewer than the particles' vertices
        particles = Nimbrel::Particles.new(white, x: 10, y: 10, colors: [[0, 1, 0]])
        particles.emit(50)
        particles.draw
        assert_equal [1, 1, 0, 0], [GL::VERTEX_ARRAY, GL::NORMAL_ARRAY, GL::TEXTURE_COORD_ARRAY, GL::COLOR_ARRAY].map { |a| GL.IsEnabled(a) }
        GL.DisableClientState(GL::NORMAL_ARRAY)
        GL.Disable(GL::TEXTURE_2D)
        GL.Color3ub(255, 0, 0)
        GL.DrawArrays(GL::POINTS, 0, 2)
        GL.DisableClientState(GL::VERTEX_ARRAY)
        assert_equal [[255, 0, 0], [255, 0, 0], [0, 255, 0]], [pixel(40, 40), pixel(42, 40), pixel(9, 9)]
        assert_equal 0, GL.GetError
      end

      def test_mistakes_raise_and_change_nothing
        t = white
        [
          [{ rate: -1 }, ArgumentError, 'rate is a finite number, 0 or more'],
          [{ lifetime: 0 }, ArgumentError, 'lifetime is a number or a Range'],
          [{ lifetime: 2..1 }, ArgumentError, 'lifetime'],
          [{ speed: -1..1 }, ArgumentError, 'speed'],
          [{ x: Float::NAN }, ArgumentError, 'x is a finite number'],
          [{ gravity: [0] }, ArgumentError, 'gravity is [x, y]'],
          [{ area: [-1, 0] }, ArgumentError, 'area is [x, y] (0 or more)'],
          [{ spread: '9' }, ArgumentError, 'spread'],
          [{ colors: [1, 0, 0] }, ArgumentError, 'colors is a list of 1 to 8 colours'],
          [{ colors: [[1, 0]] }, ArgumentError, 'a colour is [red, green, blue]'],
          [{ colors: [[1, Float::NAN, 0]] }, ArgumentError, 'colour'],
          [{ colors: [[1, 1, 1]] * 9 }, ArgumentError, 'colors is a list'],
          [{ sizes: [1, -1] }, ArgumentError, 'sizes is a number or a list'],
          [{ max: 0 }, ArgumentError, 'max is a whole number from 1'],
          [{ seed: -1 }, ArgumentError, 'seed is an Integer'],
          [{ blend: :screen }, ArgumentError, 'blend is one of :alpha'],
        ].each do |options, error, message|
          e = assert_raises(error, options.inspect) { Nimbrel::Particles.new(t, **options) }
          assert_includes e.message, message, options.inspect
          particles = Nimbrel::Particles.new(t, rate: 5)
          name, value = options.first
          assert_raises(error, "#{name}=") { particles.public_send("#{name}=", value) }
          assert_equal 5, particles.rate
        end
        e = assert_raises(TypeError) { Nimbrel::Particles.new(Object.new) }
        assert_includes e.message, 'a Texture, a Region or nil'
        particles = Nimbrel::Particles.new(t, lifetime: 1)
        particles.emit(1)
        [Float::NAN, -1, Float::INFINITY].each do |dt|
          assert_raises(ArgumentError, dt.inspect) { particles.update(dt) }
        end
        assert_raises(TypeError) { particles.update(nil) }
        assert_raises(TypeError) { particles.move_to('a', 1) }
        assert_raises(ArgumentError) { particles.move_to(Float::NAN, 1) }
        assert_raises(ArgumentError) { particles.emit(-1) }
        assert_equal 1, particles.update(0.5).count
        t.delete
        assert_equal 'texture was deleted', assert_raises(RuntimeError) { particles.draw }.message
      end
    end
  RUBY

  def test_particles
    assert_in_engine_tests_pass(TESTS, runs: 8, load_extra: "require 'nimbrel'\n")
  end
end
