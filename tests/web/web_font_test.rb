# A TrueType font the game ships, loaded by the script and drawn in the browser as on Linux: the
# page reads the file from the game's data and the text lights as many pixels.
require 'web_harness'

class WebFontTest < Minitest::Test
  DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'

  # Draws one line in the shipped font and prints how many pixels of its box are lit.
  GAME = <<~'RUBY'
    class FontCheck < Nimbrel::Game
      def setup
        @font = Nimbrel::Font.load('data/fonts/sans.ttf', size: 24)
      end

      def draw(alpha)
        @font.draw('Hello, browser', 4, 4, color: Nimbrel::Color::WHITE)
        pixels = GL.ReadPixels(0, 0, 200, 48, GL::RGB, GL::UNSIGNED_BYTE).unpack('C*')
        puts "lit #{pixels.each_slice(3).count { |pixel| pixel.max > 128 }}"
        quit
      end
    end
    FontCheck.new(200, 48).run
  RUBY

  def test_a_shipped_truetype_font_draws_text
    files = Harness.game(GAME, load_extra: "require 'nimbrel'\n").merge('data/fonts/sans.ttf' => File.binread(DEJAVU))
    game = Harness.make_dir(files)
    linux = Harness.run_once(game, timeout: 120)
    assert_equal 0, linux.status, linux.to_s
    expected = linux.stdout[/^lit (\d+)$/, 1].to_i
    assert_operator expected, :>, 100, linux.stdout

    folder, = WebHarness.pack(game)
    result = WebHarness.play(folder, 'steps' => WebHarness.start_and_finish)
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    lit = result['page']['output'].grep(/\Alit \d+\z/).first.to_s.split.last.to_i
    assert_in_delta expected, lit, expected * 0.1, WebHarness.describe(result)
  end
end
