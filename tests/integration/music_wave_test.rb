# What NB::Music really sounds like: OpenAL Soft's wave back-end records the mix, and the
# recording shows looping without gaps, silence after stop and after the object is collected,
# the gain of volume= and a piece that plays once.
require 'music_helpers'

class MusicWaveTest < Minitest::Test
  include MusicHelpers

  def record(script, *fixtures)
    result, wave = record_game(Harness.game(script, files: fixture_files(*fixtures)))
    assert_equal 0, result.status, result.to_s
    assert_equal '', result.errors, result.to_s
    [result, wave]
  end

  # A looping piece recorded for twice its length (and a bit) never falls silent: not at its
  # end, not when its decoded length is a whole number of fills (exact4.ogg: 4 x 65536 bytes).
  def test_looping_pieces_play_on_across_their_end_without_a_gap
    [['exact4.ogg', 65_536.0 / 44_100], ['mono22.ogg', 2.0]].each do |name, length|
      _, wave = record(<<~RUBY, name)
        music = NB::Music.new('#{name}', true)
        music.play
        sleep #{2 * length + 0.4}
        music.stop
        sleep 0.2
      RUBY
      sounding = wave.sounding_range
      refute_nil sounding, "#{name}: nothing was heard"
      span = (2 * length * wave.rate).round
      assert_operator sounding.size, :>=, span, "#{name}: stopped before its second lap ended"
      quiet = wave.longest_quiet_run(sounding.first...(sounding.first + span))
      # A sine never stays near zero for more than a sample or two; one fill is 0.37 s.
      assert_operator wave.seconds(quiet), :<, 0.005, "#{name}: a #{wave.seconds(quiet)} s gap"
    end
  end

  def test_stop_and_collecting_a_playing_object_silence_it
    result, wave = record(<<~RUBY, 'stereo44.ogg', 'mono44.ogg')
      kept = NB::Music.new('stereo44.ogg', true)
      kept.play
      sleep 0.8
      kept.stop
      sleep 0.8
      # Made on a thread of its own, so that no stale reference stays on the main stack.
      Thread.new { NB::Music.new('mono44.ogg', true).play; nil }.join
      sleep 0.8
      4.times { GC.start(full_mark: true, immediate_sweep: true) }
      puts "collected"
      sleep 1.0
    RUBY
    assert_includes result.stdout, 'collected'
    segments = wave.segments(gap: 0.2)
    assert_equal 2, segments.size, "sounding stretches: #{segments.map { |s| wave.seconds(s.size).round(2) }}"
    assert_in_delta 0.8, wave.seconds(segments.first.size), 0.15
    assert_includes 0.6..1.5, wave.seconds(segments.last.size).round(2), 'collected piece'
    assert_operator wave.seconds(wave.frames - segments.last.last), :>, 0.7,
                    'still sounding after the object was collected'
  end

  def test_volume_one_half_halves_the_amplitude
    _, wave = record(<<~RUBY, 'stereo44.ogg')
      music = NB::Music.new('stereo44.ogg', true)
      music.play
      sleep 1.0
      music.volume = 0.5
      sleep 1.0
      music.stop
      sleep 0.2
    RUBY
    onset = wave.sounding_range.first
    at = ->(from, to) { (onset + (from * wave.rate).round)..(onset + (to * wave.rate).round) }
    ratio = wave.rms(at[1.25, 1.85]) / wave.rms(at[0.2, 0.85])
    assert_in_delta 0.5, ratio, 0.03
  end

  # Resume goes on from where pause left the piece: what is heard after it is the rest of the
  # two seconds, not the whole piece again.
  def test_resume_goes_on_from_where_the_piece_paused
    _, wave = record(<<~RUBY, 'stereo44.ogg')
      music = NB::Music.new('stereo44.ogg', false)
      music.play
      sleep 0.8
      music.pause
      sleep 0.8
      music.resume
      sleep 2.4
    RUBY
    segments = wave.segments(gap: 0.3)
    seconds = segments.map { |s| wave.seconds(s.size).round(2) }
    assert_equal 2, segments.size, "sounding stretches: #{seconds}"
    assert_in_delta 0.8, seconds.first, 0.15, 'before the pause'
    assert_in_delta 2.0, seconds.sum, 0.1, "after the resume: #{seconds}"
  end

  def test_a_piece_that_does_not_loop_plays_once
    result, wave = record(<<~RUBY, 'stereo44.ogg')
      NB::Music.new('stereo44.ogg', false).play
      sleep 3.0
    RUBY
    segments = wave.segments(gap: 0.2)
    assert_equal 1, segments.size
    assert_in_delta 2.0, wave.seconds(segments.first.size), 0.05
    assert_includes result.stdout, "stream end\n"
  end
end
