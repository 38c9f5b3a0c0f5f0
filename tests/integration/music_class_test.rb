# NB::Music through the engine (null back-end): arguments and errors, the loop flag, objects
# that were never initialised, files that cannot be played, and ending the process.
require 'json'
require 'music_helpers'

class MusicClassTest < Minitest::Test
  include MusicHelpers

  OUTCOME = <<~'RUBY'
    require 'json'
    def outcome
      "ok #{yield.inspect}"
    rescue Exception => e
      "#{e.class}: #{e.message}"
    end
  RUBY

  def run_music_game(script, *fixtures, **options)
    Harness.run_game(Harness.game(OUTCOME + script, files: fixture_files(*fixtures)), **options)
  end

  def test_arguments_receivers_and_conversions
    result = run_music_game(<<~'RUBY', 'mono44.ogg')
      r = {}
      r[:one_argument] = outcome { NB::Music.new('mono44.ogg') }
      r[:filename_not_a_string] = outcome { NB::Music.new(42, true) }
      r[:filename_with_nul] = outcome { NB::Music.new("mono44.ogg\0x", true) }
      path = Object.new
      def path.to_str = 'mono44.ogg'
      r[:filename_convertible] = outcome { NB::Music.new(path, true).class }
      unopened = NB::Music.allocate
      %i[play stop pause resume].each { |name| r[name] = outcome { unopened.public_send(name) } }
      r[:volume_unopened] = outcome { unopened.volume = 1 }
      music = NB::Music.new('mono44.ogg', true)
      r[:copy] = outcome { music.dup.play }
      r[:results] = outcome { [music.play, music.pause, music.resume, music.stop] }
      r[:volume_integer] = outcome { music.send(:volume=, 2) }
      r[:volume_float] = outcome { music.send(:volume=, 0.5) }
      r[:volume_not_numeric] = outcome { music.volume = 'loud' }
      r[:initialize_again] = outcome { music.send(:initialize, 'mono44.ogg', false) }
      r[:arities] = outcome { %i[initialize play stop pause resume volume=].map { |m| NB::Music.instance_method(m).arity } }
      r[:superclass] = outcome { NB::Music.superclass }
      puts "RESULTS #{JSON.generate(r)}"
    RUBY
    assert_equal 0, result.status, result.to_s
    r = JSON.parse(result.stdout[/^RESULTS (.*)$/, 1])
    not_initialized = 'RuntimeError: NB::Music object is not initialized'
    expected = {
      'one_argument' => 'ArgumentError: wrong number of arguments (given 1, expected 2)',
      'filename_not_a_string' => 'TypeError: no implicit conversion of Integer into String',
      'filename_with_nul' => 'ArgumentError: string contains null byte',
      'filename_convertible' => 'ok NB::Music',
      'play' => not_initialized, 'stop' => not_initialized, 'pause' => not_initialized,
      'resume' => not_initialized, 'volume_unopened' => not_initialized,
      'copy' => not_initialized,
      'results' => 'ok [nil, nil, nil, nil]',
      'volume_integer' => 'ok 2',
      'volume_float' => 'ok 0.5',
      'volume_not_numeric' => 'TypeError: no implicit conversion to float from string',
      'initialize_again' => 'RuntimeError: NB::Music object is already initialized',
      'arities' => 'ok [2, 0, 0, 0, 0, 1]',
      'superclass' => 'ok Object'
    }
    assert_equal expected, r
    assert_equal '', result.errors
  end

  # false plays once (the short piece ends with the player's end sequence); true, nil and any
  # other value loop. The process then ends with status 0 while a piece is still playing.
  def test_the_loop_flag_and_ending_with_music_playing
    result = run_music_game(<<~'RUBY', 'short.ogg', 'stereo44.ogg')
      [true, nil, 0].each do |flag|
        puts "--- #{flag.inspect}"
        music = NB::Music.new('short.ogg', flag)
        music.play
        sleep 0.8
        music.stop
      end
      puts '--- false'
      NB::Music.new('short.ogg', false).play
      sleep 1.0
      puts '--- still playing'
      $music = NB::Music.new('stereo44.ogg', true)
      $music.play
      sleep 0.2
    RUBY
    assert_equal 0, result.status, result.to_s
    assert_equal '', result.errors
    sections = result.stdout.split(/^--- (.*)\n/, -1)[1..].each_slice(2).to_h
    %w[true nil 0].each { |flag| assert_equal '', sections.fetch(flag), "loop flag #{flag}" }
    assert_equal "stream end\nstream end\nstream end\nOgg stream was interrupted. Stopping music.\n",
                 sections.fetch('false')
  end

  # Files that cannot be played raise an IOError that names them; the object stays unopened
  # and can be initialised again. Not rescued, the error ends the game with status 1.
  def test_files_that_cannot_be_played_raise_io_errors
    files = fixture_files('notvorbis.ogg', 'empty.ogg', 'mono44.ogg').merge('folder.ogg/x' => '')
    result = Harness.run_game(Harness.game(OUTCOME + <<~'RUBY', files: files))
      r = %w[missing.ogg notvorbis.ogg empty.ogg folder.ogg].to_h do |name|
        [name, outcome { NB::Music.new(name, true) }]
      end
      music = NB::Music.allocate
      r[:after_failure] = [outcome { music.send(:initialize, 'missing.ogg', true) }, outcome { music.play },
                           outcome { music.send(:initialize, 'mono44.ogg', true).class }]
      puts "RESULTS #{JSON.generate(r)}"
      NB::Music.new('notvorbis.ogg', true)
      puts 'not reached'
    RUBY
    assert_equal 1, result.status, result.to_s
    not_vorbis = ->(name) { "IOError: ov_open_callbacks() failed #{name}\nOgg: Not Vorbis data." }
    assert_equal({ 'missing.ogg' => 'IOError: Could not open Ogg file. (missing.ogg: No such file or directory)',
                   'notvorbis.ogg' => not_vorbis.('notvorbis.ogg'), 'empty.ogg' => not_vorbis.('empty.ogg'),
                   'folder.ogg' => 'IOError: Could not read Ogg file. (folder.ogg: Is a directory)',
                   'after_failure' => ['IOError: Could not open Ogg file. (missing.ogg: No such file or directory)',
                                       'RuntimeError: NB::Music object is not initialized', 'ok NB::Music'] },
                 JSON.parse(result.stdout[/^RESULTS (.*)$/, 1]))
    refute_includes result.stdout, 'not reached'
    assert result.errors.start_with?("Error starting Nimbrel.\nov_open_callbacks() failed notvorbis.ogg\n" \
                                     "Ogg: Not Vorbis data.\n"), result.errors
  end

  # NB.exit quits SDL (every timer) and destroys the OpenAL context; music objects used or
  # collected afterwards must neither crash nor act on a context that is gone.
  def test_music_after_the_engine_released_sdl_and_openal
    result = run_music_game(<<~'RUBY', 'mono44.ogg', 'short.ogg')
      music = NB::Music.new('mono44.ogg', true)
      music.play
      other = NB::Music.new('short.ogg', true)
      other.play
      other.pause
      sleep 0.3
      NB.exit
      r = [music.stop, music.play, music.pause, music.resume, (music.volume = 0.3), other.resume]
      puts "after exit #{r.inspect}"
      music = other = nil
      GC.start
      puts 'collected'
    RUBY
    assert_equal 0, result.status, result.to_s
    assert_includes result.stdout, "after exit [nil, nil, nil, nil, 0.3, nil]\ncollected\n"
    assert_equal '', result.errors
  end
end
