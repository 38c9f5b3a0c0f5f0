# What sound effects played through AL really sound like: OpenAL Soft's wave back-end records
# the mix of a sound decoded by NB.load_vorbis, uploaded with AL.BufferData and played from a
# source, or queued in pieces; the recording shows its length, its gain and where it stopped.
require 'music_helpers'

class ALWaveTest < Minitest::Test
  include MusicHelpers

  UPLOAD = <<~'RUBY'
    def upload(data, sound)
      buffer = AL.GenBuffers(1).first
      AL.BufferData(buffer, sound.format, data, data.size, sound.rate)
      buffer
    end
  RUBY

  def record(script)
    result, wave = record_game(Harness.game(UPLOAD + script, files: fixture_files('mono44.ogg')))
    assert_equal 0, result.status, result.to_s
    assert_equal '', result.errors, result.to_s
    [result, wave]
  end

  def lengths(wave, segments)
    segments.map { |s| wave.seconds(s.size).round(3) }
  end

  # mono44.ogg is a 2 s sine: heard whole, then whole again at half the gain, then stopped.
  def test_a_buffer_plays_the_whole_sound_at_its_gain_and_stops_when_stopped
    result, wave = record(<<~'RUBY')
      sound = NB.load_vorbis('mono44.ogg')
      source = AL.GenSources(1).first
      AL.Sourcei(source, AL::BUFFER, upload(sound.data, sound))
      AL.SourcePlay(source)
      sleep 2.4
      puts "state after the end: #{AL.GetSourcei(source, AL::SOURCE_STATE) == AL::STOPPED}"
      AL.Sourcef(source, AL::GAIN, 0.5)
      AL.SourcePlay(source)
      sleep 2.4
      AL.Sourcef(source, AL::GAIN, 1)
      AL.SourcePlay(source)
      sleep 0.5
      played = AL.GetSourcef(source, 0x1024) # AL_SEC_OFFSET: how far the source has played
      AL.SourceStop(source)
      puts "stopped after #{played}"
      sleep 0.6
      puts "error #{AL.GetError}"
    RUBY
    assert_match(/state after the end: true\nstopped after [\d.]+\nerror 0\n/, result.stdout)
    played = result.stdout[/stopped after ([\d.]+)/, 1].to_f
    segments = wave.segments(gap: 0.1)
    assert_equal 3, segments.size, "sounding stretches: #{lengths(wave, segments)}"
    assert_in_delta 2.0, wave.seconds(segments[0].size), 0.02, 'the whole decoded piece'
    assert_in_delta 2.0, wave.seconds(segments[1].size), 0.02
    # Stopped where the source was when the script stopped it (one mixer update later at most).
    assert_operator played, :>=, 0.4
    assert_in_delta played + 0.02, wave.seconds(segments[2].size), 0.04, 'stopped'
    assert_operator wave.seconds(wave.frames - segments[2].last), :>, 0.4, 'still sounding after the stop'
    middle = ->(s) { (s.first + s.size / 4)..(s.last - s.size / 4) }
    assert_in_delta 0.5, wave.rms(middle[segments[1]]) / wave.rms(middle[segments[0]]), 0.03
    assert_operator wave.rms(middle[segments[0]]), :>, 3000, 'played at full gain'
  end

  # Four quarters of the sound queued on one source play as one gapless piece; the processed
  # ones are taken off the queue, and two queued again play half of it.
  def test_queued_pieces_play_without_gaps_and_unqueue
    result, wave = record(<<~'RUBY')
      sound = NB.load_vorbis('mono44.ogg')
      quarter = sound.data.size / 4
      buffers = (0...4).map { |i| upload(sound.data.byteslice(i * quarter, quarter), sound) }
      source = AL.GenSources(1).first
      AL.SourceQueueBuffers(source, buffers)
      AL.SourcePlay(source)
      sleep 2.4
      puts "processed #{AL.GetSourcei(source, AL::BUFFERS_PROCESSED)}"
      AL.SourceUnqueueBuffers(source, [0, 0, 0])
      puts "queued #{AL.GetSourcei(source, AL::BUFFERS_QUEUED)}"
      AL.SourceUnqueueBuffers(source, [0])
      AL.SourceQueueBuffers(source, buffers.first(2))
      AL.SourcePlay(source)
      sleep 1.4
      puts "error #{AL.GetError}"
    RUBY
    assert_includes result.stdout, "processed 4\nqueued 1\nerror 0\n"
    segments = wave.segments(gap: 0.1)
    assert_equal 2, segments.size, "sounding stretches: #{lengths(wave, segments)}"
    assert_in_delta 2.0, wave.seconds(segments[0].size), 0.02
    assert_in_delta 1.0, wave.seconds(segments[1].size), 0.02
    # A sine never stays near zero for more than a sample or two.
    assert_operator wave.seconds(wave.longest_quiet_run(segments[0])), :<, 0.005, 'a gap between the pieces'
  end
end
