# NB.load_vorbis: whole files decoded into NB::SoundStruct records, checked against oggdec (damaged
# ones as far as the data allows), and the IOErrors of files it cannot decode.
require 'json'
require 'open3'
require 'music_helpers'

class MusicLoadVorbisTest < Minitest::Test
  include MusicHelpers

  DECODED = %w[mono44.ogg stereo44.ogg mono22.ogg stereo22.ogg quad44.ogg short.ogg exact4.ogg
               truncated.ogg holed.ogg].freeze

  def oggdec(name)
    path = File.exist?(name) ? name : fixture(name)
    out, err, status = Open3.capture3('oggdec', '-Q', '-R', '-o', '-', path, binmode: true)
    assert status.success?, "oggdec #{name}: #{err}"
    out
  end

  def test_decodes_whole_files_as_oggdec_does
    result = Harness.run_game(Harness.game(<<~'RUBY', files: fixture_files(*DECODED)))
      require 'json'
      names = Dir['*.ogg'].sort
      records = names.to_h do |name|
        sound = NB.load_vorbis(name)
        File.binwrite("#{name}.raw", sound[0])
        [name, [sound.class.name, sound[1], sound[2], sound[0].bytesize, sound[0].encoding.name]]
      end
      puts "RESULTS #{JSON.generate(records)}"
    RUBY
    assert_equal 0, result.status, result.to_s
    records = JSON.parse(result.stdout[/^RESULTS (.*)$/, 1])
    expected = { 'mono44.ogg' => [44_100, 4353, 1], 'stereo44.ogg' => [44_100, 4355, 2],
                 'mono22.ogg' => [22_050, 4353, 1], 'stereo22.ogg' => [22_050, 4355, 2],
                 'quad44.ogg' => [44_100, 4355, 4], 'short.ogg' => [44_100, 4355, 2],
                 'exact4.ogg' => [44_100, 4355, 2], 'truncated.ogg' => [44_100, 4355, 2],
                 'holed.ogg' => [44_100, 4355, 2] }
    expected.each do |name, (rate, format, channels)|
      klass, got_rate, got_format, size, encoding = records.fetch(name)
      reference = oggdec(name)
      assert_equal ['NB::SoundStruct', rate, format, 'ASCII-8BIT'], [klass, got_rate, got_format, encoding], name
      assert_equal reference.bytesize, size, name
      assert_equal 0, size % (2 * channels), name
      assert File.binread(File.join(result.dir, "#{name}.raw")) == reference, "#{name}: samples differ from oggdec"
    end
    assert_equal 4 * 65_536, records['exact4.ogg'][3]
    # Cut in the middle of its audio: what could be decoded comes back, in a String of that length.
    assert_operator records['truncated.ogg'][3], :>, 0
    assert_operator records['truncated.ogg'][3], :<, oggdec('noise44.ogg').bytesize
    # Damaged in the middle: the decoder skips the hole and goes on to the end.
    assert_operator records['holed.ogg'][3], :>, records['truncated.ogg'][3]
    assert_equal "Ogg error: Ogg: Unknown Ogg error.\n", result.stdout.lines.grep(/^Ogg error/).join
  end

  OGG_CRC_TABLE = (0..255).map do |i|
    r = i << 24
    8.times { r = r & 0x80000000 != 0 ? ((r << 1) ^ 0x04c11db7) & 0xffffffff : (r << 1) & 0xffffffff }
    r
  end.freeze

  def ogg_crc(bytes)
    bytes.each_byte.reduce(0) { |crc, b| ((crc << 8) & 0xffffffff) ^ OGG_CRC_TABLE[((crc >> 24) ^ b) & 0xff] }
  end

  # The same piece with a last page whose position claims more samples than its audio holds.
  def overclaiming_copy(name, extra_frames)
    bytes = File.binread(fixture(name))
    last = bytes.rindex('OggS')
    page = bytes[last..]
    granule = page[6, 8].unpack1('q<')
    page[6, 8] = [granule + extra_frames].pack('q<')
    page[22, 4] = "\0\0\0\0"
    page[22, 4] = [ogg_crc(page)].pack('V')
    bytes[0, last] + page
  end

  # The decoder ends before the length the stream announced, a little or absurdly far (what
  # it claims must not decide the memory taken): what was decoded comes back, in a String of
  # that length.
  def test_a_stream_that_ends_before_its_announced_length
    claims = { 'overclaim.ogg' => 20_000, 'absurd.ogg' => 1 << 40 }
    files = claims.to_h { |name, extra| [name, overclaiming_copy('stereo44.ogg', extra)] }
    result = Harness.run_game(Harness.game(<<~'RUBY', files: files))
      %w[overclaim absurd].each do |name|
        sound = NB.load_vorbis("#{name}.ogg")
        File.binwrite("#{name}.raw", sound[0])
        puts "#{name} #{sound[0].bytesize}"
      end
    RUBY
    assert_equal 0, result.status, result.to_s
    # The engine's own result: the untouched piece's samples, then at most the rest of the
    # last block (no longer trimmed by the position the page claims), never the claimed length;
    # sample for sample what oggdec makes of the copy.
    whole = oggdec('stereo44.ogg')
    claims.each_key do |name|
      decoded = File.binread(File.join(result.dir, name.sub('.ogg', '.raw')))
      assert_equal "#{File.basename(name, '.ogg')} #{decoded.bytesize}", result.stdout[/^#{File.basename(name, '.ogg')} \d+/]
      assert_includes whole.bytesize..(whole.bytesize + 2048 * 4), decoded.bytesize, name
      assert decoded.byteslice(0, whole.bytesize) == whole, "#{name}: not the piece's samples"
      assert decoded == oggdec(File.join(result.dir, name)), "#{name}: samples differ from oggdec"
    end
  end

  def test_files_it_cannot_decode_raise_io_errors
    result = Harness.run_game(Harness.game(<<~'RUBY', files: fixture_files('notvorbis.ogg', 'empty.ogg', 'mono44.ogg')))
      require 'json'
      def outcome
        "ok #{yield.class}"
      rescue Exception => e
        "#{e.class}: #{e.message}"
      end
      path = Object.new
      def path.to_str = 'mono44.ogg'
      r = {
        missing: outcome { NB.load_vorbis('missing.ogg') },
        not_vorbis: outcome { NB.load_vorbis('notvorbis.ogg') },
        empty: outcome { NB.load_vorbis('empty.ogg') },
        not_a_string: outcome { NB.load_vorbis(7) },
        convertible: outcome { NB.load_vorbis(path) },
        no_arguments: outcome { NB.load_vorbis },
      }
      NB.send(:remove_const, :SoundStruct)
      r[:no_sound_struct] = outcome { NB.load_vorbis('mono44.ogg') }
      r[:open_files] = Dir.children('/proc/self/fd').count { |fd| File.readlink("/proc/self/fd/#{fd}").end_with?('.ogg') rescue false }
      puts "RESULTS #{JSON.generate(r)}"
    RUBY
    assert_equal 0, result.status, result.to_s
    assert_equal({ 'missing' => 'IOError: File not found: missing.ogg',
                   'not_vorbis' => 'IOError: Could not read notvorbis.ogg',
                   'empty' => 'IOError: Could not read empty.ogg',
                   'not_a_string' => 'TypeError: no implicit conversion of Integer into String',
                   'convertible' => 'ok NB::SoundStruct',
                   'no_arguments' => 'ArgumentError: wrong number of arguments (given 0, expected 1)',
                   'no_sound_struct' => 'NameError: uninitialized constant NB::SoundStruct',
                   'open_files' => 0 },
                 JSON.parse(result.stdout[/^RESULTS (.*)$/, 1]))
  end
end
