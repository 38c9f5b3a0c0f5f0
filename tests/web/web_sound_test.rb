# Sound in the browser, measured where the page really plays it (an analyser fed by every node
# that reaches the audio output): an effect played through AL, and streamed music that goes on
# across its loop point (the refill re-arms itself; emscripten's timers fire once).
require 'web_harness'

class WebSoundTest < Minitest::Test
  # +name+.ogg: a tone of +seconds+ at +hertz+, made with sox and oggenc.
  def tone(dir, name, hertz, seconds)
    FileUtils.mkdir_p(dir)
    wav = File.join(dir, "#{name}.wav")
    system('sox', '-q', '-r', '44100', '-c', '1', '-n', '-b', '16', wav, 'synth', seconds.to_s, 'sine', hertz.to_s,
           'vol', '0.5', exception: true)
    system('oggenc', '-Q', wav, '-o', File.join(dir, "#{name}.ogg"), exception: true)
    File.delete(wav)
  end

  # The loudness the page played between two of the game's lines.
  def loudness_between(result, first, last)
    lines = result['page']['output']
    times = result['page']['times']
    from = times[lines.index(first)]
    to = times[lines.index(last)]
    result['audio'].select { |s| s['t'] > from && s['t'] < to }.map { |s| s['rms'] }
  end

  def test_an_effect_and_looping_music_are_heard
    game = Harness.make_dir(Harness.game(<<~'RUBY'))
      NB.open_screen(64, 64)
      frames = ->(seconds) { started = Time.now; NB.swap_buffers while Time.now - started < seconds }
      frames.(0.3)
      puts 'quiet'
      sound = NB.load_vorbis('data/effect.ogg')
      buffer = AL.GenBuffers(1).first
      AL.BufferData(buffer, sound.format, sound.data, sound.data.size, sound.rate)
      source = AL.GenSources(1).first
      AL.Sourcei(source, AL::BUFFER, buffer)
      AL.SourcePlay(source)
      puts 'effect'
      frames.(0.25)
      puts 'effect heard'
      frames.(0.5)
      music = NB::Music.new('data/loop.ogg', true)
      music.play
      puts 'music'
      frames.(1.2)
      puts 'first loop over'
      frames.(1.6)
      puts 'second loop over'
      NB.exit
    RUBY
    tone(File.join(game, 'data'), 'effect', 880, 0.3)
    tone(File.join(game, 'data'), 'loop', 440, 1.0)
    folder, = WebHarness.pack(game)
    result = WebHarness.play(folder, 'audio' => true, 'autoplay' => true, 'steps' => WebHarness.start_and_finish)
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)

    assert_operator loudness_between(result, 'Nimbrel loaded, starting game code.', 'quiet').max || 0, :<, 0.01
    effect = loudness_between(result, 'effect', 'effect heard')
    assert_operator effect.max, :>, 0.1, 'the effect sounds'
    after_loop = loudness_between(result, 'first loop over', 'second loop over')
    refute_empty after_loop
    quiet = after_loop.count { |rms| rms < 0.05 }
    assert_operator quiet, :<=, after_loop.size / 10, "the music fell silent after its loop point: #{after_loop.map { |r| r.round(2) }}"
  end
end
