# NB::Image.screen_shot and get_screen through the engine: an odd-width screen cleared and drawn
# on with the GL module, failure paths, and capturing with no screen.
require 'harness'

class ImageCaptureTest < Minitest::Test
  include Harness::InEngine

  IN_ENGINE = <<~'RUBY'
    module Scene
      module_function

      def quad(x, y, w, h, r, g, b)
        GL.Color3f(r, g, b)
        GL.Begin(GL::QUADS)
        GL.Vertex2f(x, y)
        GL.Vertex2f(x + w, y)
        GL.Vertex2f(x + w, y + h)
        GL.Vertex2f(x, y + h)
        GL.End()
      end

      # Opens a screen ready to draw on. After a re-opened screen grows, the software renderer
      # takes up the new window size at the next buffer swap; the viewport is the scripts'.
      def open(w, h)
        NB.open_screen(w, h, {})
        NB.swap_buffers
        GL.Viewport(0, 0, w, h)
      end

      # Background (51, 102, 153), red at the bottom left, green at the top left.
      def draw(w, h)
        NB.clear_color(0.2, 0.4, 0.6, 1.0)
        NB.clear_screen
        quad(0, 0, 100, 50, 1, 0, 0)
        quad(0, h - 50, 100, 50, 0, 1, 0)
        quad(w - 1, 0, 1, h, 1, 1, 1)
      end

      def rgb_of(rgba) = rgba.unpack('C*').each_slice(4).flat_map { |p| p[0, 3] }.pack('C*')

      def pixel(rgba, w, x, y) = rgba.byteslice((y * w + x) * 4, 4).bytes
    end

    class CaptureInEngineTest < Minitest::Test
      def test_an_odd_width_screen_under_a_script_pack_alignment
        Scene.open(333, 200)
        GL.PixelStorei(GL::PACK_ALIGNMENT, 8)
        Scene.draw(333, 200)
        screen = NB::Image.get_screen
        assert_equal 333 * 200 * 4, screen.bytesize
        200.times { |y| assert_equal [255, 255, 255, 255], Scene.pixel(screen, 333, 332, y), "row #{y}" }
        assert_equal [255, 0, 0, 255], Scene.pixel(screen, 333, 0, 0) # first bytes: the bottom row
        assert_equal [51, 102, 153, 255], Scene.pixel(screen, 333, 100, 0)
        assert_equal [0, 255, 0, 255], Scene.pixel(screen, 333, 0, 199)
        assert_nil NB::Image.screen_shot('shot333.png')
        shot = NB::Image.load_png_rgb('shot333.png')
        assert_equal [333, 200, GL::RGB], [shot.width, shot.height, shot.format]
        assert_equal Scene.rgb_of(screen), shot.data
        GL.PixelStorei(GL::PACK_ALIGNMENT, 4)
      end

      def test_failures_and_replacing
        Scene.open(64, 48)
        error = assert_raises(RuntimeError) { NB::Image.screen_shot('no/such/dir/x.png') }
        assert_equal '"no/such/dir/x.png" could not be opened for writing.', error.message
        refute File.exist?('no')
        assert_raises(TypeError) { NB::Image.screen_shot(12) }
        assert_raises(ArgumentError) { NB::Image.get_screen(1) }

        [[1, 0, 0], [0, 0, 1]].each do |colour|
          NB.clear_color(*colour, 1.0)
          NB.clear_screen
          NB::Image.screen_shot('twice.png')
        end
        assert_equal [0, 0, 255] * (64 * 48), NB::Image.load_png_rgb('twice.png').data.bytes
      end
    end
  RUBY

  # The scenes the unit test draws in C (tests/unit/png_capture_test.cpp: whole images against
  # an independent decoder, the failure paths) drawn here through the GL module, on a screen
  # opened again at another size, under the pack state a script left.
  def test_in_engine
    assert_in_engine_tests_pass(IN_ENGINE, runs: 2)
  end

  def test_capture_without_a_screen_raises
    script = <<~'RUBY'
      def report(label)
        yield
        puts "#{label}: no error"
      rescue RuntimeError => e
        puts "#{label}: #{e.class}: #{e.message}"
      end
      report('before get_screen') { NB::Image.get_screen }
      report('before screen_shot') { NB::Image.screen_shot('early.png') }
      NB.open_screen(64, 48, {})
      report('open') { NB::Image.get_screen }
      NB.exit
      report('after exit get_screen') { NB::Image.get_screen }
      report('after exit screen_shot') { NB::Image.screen_shot('late.png') }
    RUBY
    r = Harness.run_game(Harness.game(script))
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "before get_screen: RuntimeError: NB::Image.get_screen: no screen is open.\n"
    assert_includes r.stdout, "before screen_shot: RuntimeError: NB::Image.screen_shot: no screen is open.\n"
    assert_includes r.stdout, "open: no error\n"
    assert_includes r.stdout, "after exit get_screen: RuntimeError: NB::Image.get_screen: no screen is open.\n"
    assert_includes r.stdout, "after exit screen_shot: RuntimeError: NB::Image.screen_shot: no screen is open.\n"
    refute File.exist?(File.join(r.dir, 'early.png'))
    refute File.exist?(File.join(r.dir, 'late.png'))
  end

  # The file name's conversion runs script code, which may close the screen before the capture.
  def test_a_name_that_closes_the_screen_raises
    r = Harness.run_game(Harness.game(<<~'RUBY'))
      NB.open_screen(64, 48, {})
      closing_name = Object.new
      def closing_name.to_str
        NB.exit
        'closing.png'
      end
      begin
        NB::Image.screen_shot(closing_name)
      rescue RuntimeError => e
        puts e.message
      end
    RUBY
    assert_equal 0, r.status, r.to_s
    assert r.stdout.end_with?("NB::Image.screen_shot: no screen is open.\n"), r.to_s
    refute File.exist?(File.join(r.dir, 'closing.png'))
  end
end
