# The kit's sound effects, heard through OpenAL Soft's wave back-end: volume, pitch, several at
# once on the source pool, stolen sources, mistakes, and a machine without audio.
require 'harness'
require 'music_helpers'

class KitSoundTest < Minitest::Test
  include Harness::InEngine

  TONE = <<~'RUBY'
    # 0.2 s of a 1000 Hz tone at 22050 Hz, 16-bit mono.
    TONE = Array.new(4410) { |i| (Math.sin(2 * Math::PI * 1000 * i / 22050.0) * 20000).round }.pack('s<*')
  RUBY

  def test_volume_pitch_and_overlap_are_heard
    game = Harness.game(TONE + <<~'RUBY', load_extra: "require 'nimbrel'\n")
      sound = Nimbrel::Sound.new(TONE, 22050)
      puts format('duration %.2f', sound.duration)
      sound.play
      sleep 0.5
      sound.play(volume: 0.5)
      sleep 0.5
      sound.play(pitch: 2.0)
      sleep 0.5
      voices = Array.new(3) { sound.play(volume: 0.3) } # three at once: three times as loud
      puts "playing together: #{voices.count(&:playing?)}"
      sleep 0.5
      Nimbrel::Audio.volume = 0.25 # the master volume: everything a quarter as loud
      puts format('master volume %.2f', Nimbrel::Audio.volume)
      sound.play
      sleep 0.5
      Nimbrel::Audio.shutdown
      NB.exit
    RUBY
    result, wave = MusicHelpers.record_game(game)
    assert_equal 0, result.status, result.to_s
    assert_includes result.stdout, "duration 0.20\nplaying together: 3\nmaster volume 0.25\n"
    segments = wave.segments(gap: 0.1)
    assert_equal 5, segments.size, segments.inspect
    lengths = segments.map { |s| wave.seconds(s.size) }
    [0.2, 0.2, 0.1, 0.2, 0.2].zip(lengths).each { |want, got| assert_in_delta want, got, 0.03, lengths.inspect }
    loudness = segments.map { |s| wave.rms(s) }
    assert_in_delta 0.5, loudness[1] / loudness[0], 0.05
    assert_in_delta 0.9, loudness[3] / loudness[0], 0.1
    assert_in_delta 0.25, loudness[4] / loudness[0], 0.03
  end

  def test_pool_mistakes_and_files
    sound_file = File.binread(File.join(Harness::SOURCE_DIR, 'examples/data/pickup.ogg'))
    assert_in_engine_tests_pass(TONE + <<~'RUBY', runs: 2, load_extra: "require 'nimbrel'\n", files: { 'pickup.ogg' => sound_file })
      class SoundTest < Minitest::Test
        def test_more_sounds_than_sources_take_the_oldest
          sound = Nimbrel::Sound.new(TONE * 10, 22050)
          voices = Array.new(Nimbrel::Audio::SOURCE_COUNT + 4) { sound.play }
          assert_equal Nimbrel::Audio::SOURCE_COUNT, voices.count(&:playing?)
          refute voices.first.playing?   # its source went to a later sound
          voices.first.stop              # and stopping it leaves that sound alone
          assert_equal Nimbrel::Audio::SOURCE_COUNT, voices.count(&:playing?)
          sound.stop
          assert_equal 0, voices.count(&:playing?)
          assert_equal 0, AL.GetError
        end

        def test_files_formats_and_mistakes
          ping = Nimbrel::Sound.load('pickup.ogg')
          assert_in_delta 0.15, ping.duration, 0.01
          assert_equal 0.5, Nimbrel::Sound.new("\0" * 44_101, 22050, AL::FORMAT_STEREO16).duration # partial frame dropped
          [
            [IOError, /File not found: none.ogg/, -> { Nimbrel::Sound.load('none.ogg') }],
            [TypeError, /must be a String/, -> { Nimbrel::Sound.new(nil, 22050) }],
            [ArgumentError, /unsupported sound format/, -> { Nimbrel::Sound.new(TONE, 22050, 42) }],
            [ArgumentError, /sample rate/, -> { Nimbrel::Sound.new(TONE, 0) }],
            [ArgumentError, /volume must be/, -> { ping.play(volume: -1) }],
            [ArgumentError, /pitch must be/, -> { ping.play(pitch: 0) }]
          ].each { |error, message, call| assert_match message, assert_raises(error) { call.call }.message }
          ping.delete
          assert_match(/sound was deleted/, assert_raises(RuntimeError) { ping.play }.message)
          assert_equal 0, AL.GetError
        end
      end
    RUBY
  end

  # A voice kept from before Audio.shutdown cannot stop a sound started after it, on a new
  # pool whose sources may carry the old names: the later sound is heard to its end.
  def test_a_voice_from_before_a_shutdown_leaves_later_sounds_alone
    game = Harness.game(TONE + <<~'RUBY', load_extra: "require 'nimbrel'\n")
      sound = Nimbrel::Sound.new(TONE, 22050)
      old = sound.play
      sleep 0.4
      Nimbrel::Audio.shutdown
      later = Nimbrel::Sound.new(TONE * 3, 22050).play
      old.stop
      old.volume = 0
      puts "later playing: #{later.playing?}, old playing: #{old.playing?}"
      sleep 0.8
      Nimbrel::Audio.shutdown
      NB.exit
    RUBY
    result, wave = MusicHelpers.record_game(game)
    assert_equal 0, result.status, result.to_s
    assert_includes result.stdout, "later playing: true, old playing: false\n"
    lengths = wave.segments(gap: 0.1).map { |s| wave.seconds(s.size) }
    assert_equal 2, lengths.size, lengths.inspect
    assert_in_delta 0.6, lengths[1], 0.03, lengths.inspect
  end

  # Without a device a sound plays as a voice that does nothing, so a game can keep it.
  def test_without_an_audio_device_sounds_are_silent
    r = Harness.run_game(Harness.game(TONE + <<~'RUBY', load_extra: "require 'nimbrel'\n"), env: { 'ALSOFT_DRIVERS' => 'nosuch' })
      sound = Nimbrel::Sound.new(TONE, 22050)
      voice = sound.play(loop: true)
      voice.volume = 0.5
      voice.pitch = 2
      p [Nimbrel::Audio.available?, voice.class, voice.playing?, voice.stop.class, sound.stop.class, sound.delete.class]
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "[false, Nimbrel::Voice, false, Nimbrel::Voice, Nimbrel::Sound, Nimbrel::Sound]\n"
  end
end
