# NB::Image loaders through the engine: every suite image in the colour layouts against
# ImageMagick, every malformed file in every loader, and the failure messages scripts see.
require 'harness'

class ImageLoadTest < Minitest::Test
  include Harness::InEngine

  SUITE = File.join(Harness::TESTDATA, 'png', 'suite')
  MALFORMED = File.join(Harness::TESTDATA, 'png', 'malformed')
  CONVERT = '/usr/bin/convert-im6.q16'

  # ImageMagick's decode as 8-bit RGBA, rows bottom-up. The colorspace setting stops it from
  # converting images whose gAMA chunk says "linear" to sRGB: the loaders apply no gamma.
  def self.reference(file)
    width, height = File.binread(file, 8, 16).unpack('NN')
    samples = IO.popen([CONVERT, file, '-set', 'colorspace', 'sRGB', '-endian', 'MSB', '-depth', '16', 'rgba:-'],
                       'rb', err: File::NULL, &:read)
    raise "ImageMagick could not decode #{file}" unless samples.bytesize == width * height * 8

    high = samples.unpack('n*').map { |s| s >> 8 }
    high.each_slice(width * 4).to_a.reverse.flatten.pack('C*')
  end

  IN_ENGINE = <<~'RUBY'
    LOADERS = {
      load_png_rgba: [4, GL::RGBA], load_png_rgba_premult: [4, GL::RGBA], load_png_rgb: [3, GL::RGB],
      load_png_lum: [1, GL::LUMINANCE], load_png_lum_as_alpha: [1, GL::ALPHA],
      load_png_luma: [2, GL::LUMINANCE_ALPHA], load_png_luma_premult: [2, GL::LUMINANCE_ALPHA],
    }.freeze

    class ImageLoadInEngineTest < Minitest::Test
      def test_suite_images_in_the_colour_layouts_match_the_reference
        Dir['ref/*.rgba'].sort.each do |ref_file|
          name = File.basename(ref_file, '.rgba')
          rgba = File.binread(ref_file).bytes
          image = NB::Image.load_png_rgba("suite/#{name}.png")
          assert_equal rgba.pack('C*'), image.data, name
          premultiplied = rgba.each_slice(4).flat_map { |r, g, b, a| [r * a / 255, g * a / 255, b * a / 255, a] }
          assert_equal premultiplied.pack('C*'), NB::Image.load_png_rgba_premult("suite/#{name}.png").data, name
          rgb = rgba.each_slice(4).flat_map { |p| p[0, 3] }
          assert_equal rgb.pack('C*'), NB::Image.load_png_rgb("suite/#{name}.png").data, name
          assert_equal [32, 32, GL::RGBA], [image.width, image.height, image.format], name
        end
      end

      def test_every_loader_gives_its_format_and_size
        LOADERS.each do |loader, (channels, format)|
          image = NB::Image.public_send(loader, 'suite/basn4a08.png')
          assert_instance_of NB::Image, image
          assert_equal [32, 32, format, 32 * 32 * channels], [image.width, image.height, image.format, image.data.bytesize], loader
          assert_equal Encoding::BINARY, image.data.encoding
        end
        # Module functions: also callable from inside the class's own instances.
        assert_equal 32, NB::Image.new.send(:load_png_lum, 'suite/basn0g08.png').width
      end

      # The damaged files (every "crashers-" file but the one with empty ancillary chunks)
      # raise; the others, with palettes too short for their pixels, decode.
      def test_malformed_files_in_every_loader_raise_or_decode_completely
        Dir['malformed/*.png'].sort.each do |file|
          refused = file.start_with?('malformed/crashers-') && !file.include?('empty_ancillary')
          LOADERS.each do |loader, (channels, format)|
            if refused
              error = assert_raises(RuntimeError, "#{file} #{loader}") { NB::Image.public_send(loader, file) }
              assert_equal "LibPNG error when loading \"#{file}\".", error.message
              next
            end
            begin
              image = NB::Image.public_send(loader, file)
              assert_equal image.width * image.height * channels, image.data.bytesize, "#{file} #{loader}"
            rescue RuntimeError => e
              refute_includes [GL::RGB, GL::RGBA], format, "#{file} #{loader}"
              assert_equal "(#{file}): paletted PNG to grayscale not supported\n", e.message, "#{file} #{loader}"
            end
          end
        end
      end

      def test_failure_messages
        File.binwrite('notes.png', "just words\n")
        File.binwrite('cut.png', File.binread('suite/basn6a08.png')[0, 100])
        {
          ['load_png_rgba', 'missing.png'] => "\"missing.png\" can't be opened.",
          ['load_png_rgb', 'notes.png'] => 'PNG Error: "notes.png" is not a PNG file.',
          ['load_png_luma', 'cut.png'] => 'LibPNG error when loading "cut.png".',
          ['load_png_lum_as_alpha', 'suite/basn3p08.png'] => "(suite/basn3p08.png): paletted PNG to grayscale not supported\n",
        }.each do |(loader, file), message|
          error = assert_raises(RuntimeError) { NB::Image.public_send(loader, file) }
          assert_equal message, error.message
        end
        assert_raises(TypeError) { NB::Image.load_png_rgba(42) }
        assert_raises(ArgumentError) { NB::Image.load_png_rgba("suite/basn6a08.png\0") }
        assert_raises(ArgumentError) { NB::Image.load_png_rgba }
      end
    end
  RUBY

  def test_in_engine
    files = {}
    Dir[File.join(SUITE, '*.png')].sort.each do |file|
      files["suite/#{File.basename(file)}"] = File.binread(file)
      files["ref/#{File.basename(file, '.png')}.rgba"] = self.class.reference(file)
    end
    Dir[File.join(MALFORMED, '*.png')].sort.each { |file| files["malformed/#{File.basename(file)}"] = File.binread(file) }
    assert_operator files.keys.grep(/^malformed/).size, :>=, 32
    assert_in_engine_tests_pass(IN_ENGINE, runs: 4, files: files, timeout: 300)
  end
end
