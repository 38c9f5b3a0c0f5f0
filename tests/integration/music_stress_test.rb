# Scripts hammering several NB::Music objects (play, pause, resume, stop, volume=, dropping
# and collecting them) while their refills run on SDL's timer thread. In the sanitizer run
# any use after free or leak fails the run.
require 'music_helpers'

class MusicStressTest < Minitest::Test
  include MusicHelpers

  def test_many_objects_hammered_while_refilling
    pieces = %w[noise44.ogg short.ogg stereo44.ogg mono22.ogg exact4.ogg]
    result = Harness.run_game(Harness.game(<<~'RUBY', files: fixture_files(*pieces)), timeout: 120)
      pieces = Dir['*.ogg'].sort
      random = Random.new(7)
      musics = Array.new(5) { |i| NB::Music.new(pieces[i], i.even?) }
      operations = 0
      finish = Process.clock_gettime(Process::CLOCK_MONOTONIC) + 3.0
      while Process.clock_gettime(Process::CLOCK_MONOTONIC) < finish
        i = random.rand(musics.size)
        case random.rand(9)
        when 0, 1 then musics[i].play
        when 2 then musics[i].pause
        when 3 then musics[i].resume
        when 4 then musics[i].stop
        when 5 then musics[i].volume = random.rand
        when 6
          musics[i].play
          musics[i] = NB::Music.new(pieces.sample(random: random), random.rand(2).zero?)
          musics[i].play
        when 7 then GC.start
        else sleep(random.rand * 0.01)
        end
        operations += 1
      end
      puts "operations #{operations}"
    RUBY
    assert_equal 0, result.status, result.to_s
    assert_match(/^operations \d{3,}$/, result.stdout)
    refute_match(/^AL: /, result.stdout)
    assert_equal '', result.errors
  end
end
