# Helpers for the music tests: the fixtures made by music_fixtures.sh, OpenAL Soft's wave
# back-end (records what would be heard) and a reader for what it wrote.
require 'harness'

module MusicHelpers
  SCRIPT = File.join(Harness::SOURCE_DIR, 'tests', 'support', 'music_fixtures.sh')

  module_function

  def fixture_dir
    @fixture_dir ||= begin
      build = ENV.fetch('NIMBREL_BUILD_DIR', Dir.tmpdir)
      dir = File.join(build, 'music-fixtures')
      system('sh', SCRIPT, dir, out: File::NULL, exception: true)
      dir
    end
  end

  def fixture(name)
    File.join(fixture_dir, name)
  end

  # Game files holding the named fixtures under their own names.
  def fixture_files(*names)
    names.to_h { |name| [name, File.binread(fixture(name))] }
  end

  # Runs a game with the wave back-end recording to a file; returns [result, wave]. +env+ and
  # a block go to Harness.run_in.
  def record_game(files, timeout: 60, env: {}, &block)
    dir = Harness.make_dir(files)
    conf = File.join(dir, 'alsoft.conf')
    wav = File.join(dir, 'heard.wav')
    File.write(conf, <<~CONF)
      [general]
      drivers = wave
      frequency = 44100
      channels = stereo
      sample-type = int16
      [wave]
      file = #{Harness.native_path(wav)}
    CONF
    result = Harness.run_in(dir, env: { 'ALSOFT_DRIVERS' => 'wave', 'ALSOFT_CONF' => conf }.merge(env),
                                 timeout: timeout, &block)
    raise "nothing was recorded:\n#{result}" unless File.exist?(wav)
    [result, Wave.read(wav)]
  end

  # A 16-bit PCM recording; tolerant of a header whose sizes were never finalised.
  class Wave
    attr_reader :rate, :channels, :samples

    def self.read(path)
      bytes = File.binread(path)
      raise "not a RIFF/WAVE file: #{path}" unless bytes[0, 4] == 'RIFF' && bytes[8, 4] == 'WAVE'
      pos = 12
      rate = channels = bits = nil
      while pos + 8 <= bytes.bytesize
        id = bytes[pos, 4]
        size = bytes[pos + 4, 4].unpack1('V')
        if id == 'fmt '
          _format, channels, rate, _byte_rate, _align, bits = bytes[pos + 8, 16].unpack('vvVVvv')
        elsif id == 'data'
          raise "expected 16-bit samples, got #{bits}" unless bits == 16
          data = bytes[pos + 8..]
          data = data[0, size] if size.positive? && size <= data.bytesize
          return new(rate, channels, data.unpack('s<*'))
        end
        pos += 8 + size + (size & 1)
      end
      raise "no data chunk in #{path}"
    end

    def initialize(rate, channels, samples)
      @rate = rate
      @channels = channels
      @samples = samples
    end

    def frames
      samples.size / channels
    end

    # Loudest channel of each frame.
    def levels
      @levels ||= samples.each_slice(channels).map { |frame| frame.map(&:abs).max }
    end

    def seconds(frames_count)
      frames_count.to_f / rate
    end

    # First and last frame louder than +threshold+ (nil when silent throughout).
    def sounding_range(threshold = 200)
      first = levels.index { |level| level > threshold }
      last = levels.rindex { |level| level > threshold }
      first && (first..last)
    end

    # The longest run of frames at most +threshold+ loud within +range+ (in frames).
    def longest_quiet_run(range, threshold = 200)
      longest = run = 0
      levels[range].each do |level|
        run = level <= threshold ? run + 1 : 0
        longest = run if run > longest
      end
      longest
    end

    # Sounding stretches (in frames), split wherever it stays quiet for +gap+ seconds.
    def segments(gap: 0.1, threshold: 200)
      found = []
      start = last = nil
      levels.each_with_index do |level, i|
        next unless level > threshold
        if start && i - last > gap * rate
          found << (start..last)
          start = nil
        end
        start ||= i
        last = i
      end
      found << (start..last) if start
      found
    end

    # Root mean square of all channels over +range+ (in frames).
    def rms(range)
      slice = samples[(range.first * channels)...((range.last + 1) * channels)]
      Math.sqrt(slice.sum { |s| s * s }.to_f / slice.size)
    end
  end
end
