# What the example game's demo leaves behind, read the same way by every test that plays it:
# its lines, its screenshot's pixels and the pickups heard in a wave recording.
require 'open3'
require 'music_helpers'

module StarCatcherDemo
  DEMO_OVER = /demo over after 360 steps, score (\d+)/
  SCREENSHOT_LINE = /Star Catcher: saved screenshot.png \(score (\d+)\)/

  module_function

  # OpenAL Soft's wave back-end, recording to +wav+: a configuration file in +dir+ and the
  # environment that selects it.
  def wave_env(dir, wav)
    conf = File.join(dir, 'alsoft.conf')
    File.write(conf, "[general]\ndrivers = wave\nsample-type = int16\n[wave]\nfile = #{wav}\n")
    { 'ALSOFT_DRIVERS' => nil, 'ALSOFT_CONF' => conf }
  end

  # Stars caught in the demo, from its last line.
  def caught(output)
    output[DEMO_OVER, 1].to_i / 10
  end

  # Raw RGB bytes and the width of a PNG file.
  def rgb(path)
    out, status = Open3.capture2('convert', path, '-depth', '8', 'rgb:-', binmode: true)
    raise "convert failed on #{path}" unless status.success?
    width = Open3.capture2('identify', '-format', '%w', path)[0].to_i
    [out, width]
  end

  # Stretches of the recording where a pickup ping sounds: 1568 Hz raised by 4 % for every
  # 10 points of the score modulo 50. The music stays below 450 Hz.
  def pings(wave)
    left = wave.samples.each_slice(wave.channels).map(&:first)
    window = 1024
    loud = (0...left.size / window).map do |w|
      chunk = left[w * window, window]
      (0..4).map { |k| goertzel(chunk, 1568 * (1 + k / 25.0), wave.rate) }.max > 1.0e6
    end
    loud.chunk_while { |a, b| a == b }.count { |run| run.first }
  end

  def goertzel(samples, frequency, rate)
    coefficient = 2 * Math.cos(2 * Math::PI * frequency / rate)
    s1 = s2 = 0.0
    samples.each do |x|
      s0 = x + coefficient * s1 - s2
      s2 = s1
      s1 = s0
    end
    Math.sqrt(s1 * s1 + s2 * s2 - coefficient * s1 * s2)
  end
end
