# The Windows engine under Wine (tools/run-windows-tests.sh): where its output goes, how it
# splits its command line, the Ruby it carries, and results that must equal the Linux engine's.
require 'harness'
require 'music_helpers'
require 'star_catcher_demo'
require 'open3'
require 'zlib'

class WindowsEngineTest < Minitest::Test
  H = Harness
  EXAMPLE = File.join(H::SOURCE_DIR, 'examples')

  def setup
    skip 'runs against the Windows engine (make test-windows)' unless H::WINDOWS
  end

  # SDL's WinMain sends standard output and standard error to files beside the executable,
  # whatever the working directory; nothing reaches the console. It splits the command line:
  # a double-quoted stretch is one word, and wildcards stay as typed.
  def test_output_files_beside_the_executable_and_the_command_line_words
    game = H.make_dir(H.game("p ARGV\n$stderr.puts 'to stderr'\nraise 'the end'\n"))
    exe_dir = H.windows_engine_dir
    out, err, status = Open3.capture3(H.engine_env({}), 'wine', File.join(exe_dir, 'nimbrel.exe'),
                                      'one', 'two words', '*.rb', chdir: game)
    assert_equal 1, status.exitstatus
    stdout = File.binread(File.join(exe_dir, 'stdout.txt'))
    stderr = File.binread(File.join(exe_dir, 'stderr.txt'))
    assert_includes stdout, "Nimbrel loaded, starting game code.\r\n[\"one\", \"two words\", \"*.rb\"]\r\n"
    assert_match(/to stderr\r\nError starting Nimbrel\.\r\nthe end\r\n.*execute\.rb:3/m, stderr)
    refute_includes out + err, 'Nimbrel loaded'
    assert_empty Dir.glob('*.txt', base: game)
  end

  # The engine runs on the Ruby library beside it, never one the player installed: RUBYOPT,
  # RUBYLIB and gems do not reach it, while the standard library and its extensions work.
  def test_carried_ruby_library_only
    fake = H.make_dir('set.rb' => "puts 'HIJACKED set'\n", 'hijack.rb' => "puts 'HIJACKED by RUBYOPT'\n")
    game = H.game(<<~'RUBY')
      require 'set'
      require 'json'
      require 'zlib'
      require 'digest'
      require 'stringio'
      puts JSON.generate(Set[1, 2].to_a), Zlib.crc32('nimbrel'), Digest::SHA256.hexdigest('')[0, 8]
      puts "platform #{RUBY_PLATFORM} gems #{defined?(Gem).inspect} rubylib #{ENV['RUBYLIB'] ? 'kept' : 'lost'}"
      $LOAD_PATH.each { |dir| puts "path #{dir}" }
    RUBY
    r = H.run_game(game, env: { 'RUBYOPT' => '-rhijack', 'RUBYLIB' => H.native_path(fake) })
    assert_equal 0, r.status, r.to_s
    refute_includes r.stdout, 'HIJACKED'
    assert_includes r.stdout, "[1,2]\n#{Zlib.crc32('nimbrel')}\ne3b0c442\n"
    assert_includes r.stdout, 'platform x64-mingw32 gems nil rubylib kept'
    paths = r.stdout.lines.grep(/\Apath /).map { |line| line.chomp.delete_prefix('path ') }
    refute_empty paths
    stray = paths.reject { |dir| dir.include?('/nimbrel-exe-') || dir.start_with?(File.realpath(r.dir)) || dir.end_with?('/lib') }
    assert_empty stray
  end

  # Every suite image and every malformed file in every layout: the same bytes (or the same
  # error) as the Linux engine gives.
  def test_png_layouts_equal_the_linux_engines
    execute = <<~'RUBY'
      require 'digest'
      LOADERS = %i[load_png_rgba load_png_rgba_premult load_png_rgb load_png_lum
                   load_png_lum_as_alpha load_png_luma load_png_luma_premult].freeze
      Dir['png/*/*.png'].sort.each do |file|
        LOADERS.each do |loader|
          line = begin
            image = NB::Image.public_send(loader, file)
            [image.width, image.height, image.format, Digest::SHA256.hexdigest(image.data)].join(' ')
          rescue StandardError => e
            "#{e.class}: #{e.message}"
          end
          puts "#{file} #{loader} #{line}"
        end
      end
    RUBY
    files = H.game(execute)
    %w[suite malformed].each do |set|
      Dir.glob(File.join(H::TESTDATA, 'png', set, '*.png')).each do |file|
        files["png/#{set}/#{File.basename(file)}"] = File.binread(file)
      end
    end
    windows = H.run_game(files)
    linux = H.run_game(files, bin: H::LINUX_BIN)
    assert_equal 0, windows.status, windows.to_s
    assert_equal 0, linux.status, linux.to_s
    lines = ->(r) { r.stdout.lines.grep(%r{\Apng/}) }
    assert_operator lines.(linux).size, :>, 100
    assert_equal lines.(linux), lines.(windows)
  end

  # A font face reads its file whole, by its UTF-8 name: rewriting or removing the file afterwards
  # changes nothing it draws, and what is not a font file is refused at once, named, as on Linux.
  def test_font_files_as_on_linux
    game = H.game(<<~'RUBY', files: { 'fönt.ttf' => File.binread('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf') })
      face = NimbrelTrueType::Face.new('fönt.ttf', 20)
      before = [face.glyph(0x263A), face.kerning(65, 86)]
      File.binwrite('fönt.ttf', 'Z' * 1000)
      File.delete('fönt.ttf')
      puts "same after the file went: #{[face.glyph(0x263A), face.kerning(65, 86)] == before}"
      puts "built-in: #{NimbrelTrueType::Face.new(nil, 20).glyph(0x263A) == before.first}"
      Dir.mkdir('folder.ttf')
      File.binwrite('empty.ttf', '')
      %w[folder.ttf empty.ttf missing.ttf].each do |path|
        NimbrelTrueType::Face.new(path, 12)
      rescue RuntimeError => e
        puts e.message
      end
    RUBY
    r = H.run_game(game)
    assert_equal 0, r.status, r.to_s
    assert_equal <<~TEXT, r.stdout[/^same after.*/m]
      same after the file went: true
      built-in: true
      "folder.ttf" is a directory, not a font file
      "empty.ttf" is empty, not a font
      "missing.ttf" cannot be opened (No such file or directory)
    TEXT
  end

  # The example game's demo: the same lines as on the Linux engine, its screenshot matching the
  # Linux engine's within a small tolerance (both draw with Mesa's llvmpipe, Wine's through
  # WGL), its music and one ping per star caught heard through OpenAL Soft's wave writer.
  def test_example_demo_matches_the_linux_engines
    runs = [H::BIN, H::LINUX_BIN].map do |bin|
      dir = H.make_dir
      FileUtils.cp_r(Dir.glob(File.join(EXAMPLE, '*')), dir)
      FileUtils.rm_f(File.join(dir, 'screenshot.png'))
      wav = File.join(dir, 'heard.wav')
      env = StarCatcherDemo.wave_env(dir, bin == H::BIN ? H.native_path(wav) : wav)
      r = H.run_in(dir, bin: bin, timeout: 180, env: env.merge('NIMBREL_EXAMPLE_DEMO' => '1'))
      assert_equal 0, r.status, r.to_s
      assert_equal '', r.errors
      wave = MusicHelpers::Wave.read(wav)
      assert_operator wave.seconds(wave.sounding_range.size), :>, 5, "#{bin}: the music plays throughout"
      caught = StarCatcherDemo.caught(r.stdout)
      assert_operator caught, :>=, 2, r.stdout
      assert_equal caught, StarCatcherDemo.pings(wave), "#{bin}: one ping per star caught"
      [r.stdout.lines.drop(1).join, StarCatcherDemo.rgb(File.join(dir, 'screenshot.png')).first]
    end
    (windows_lines, windows), (linux_lines, linux) = runs
    assert_equal linux_lines, windows_lines
    assert_equal linux.bytesize, windows.bytesize
    differing = (0...linux.bytesize).count { |i| (linux.getbyte(i) - windows.getbyte(i)).abs > 8 }
    assert_operator differing, :<=, linux.bytesize / 100, 'more than 1 % of the screenshot differs'
  end
end
