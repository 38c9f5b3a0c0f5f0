# The start-up OpenAL device and context are released when the process ends, when the script
# did not release them itself: OpenAL's own report of a device left open ("AL lib: (EE)
# alc_cleanup: 1 device not closed") must not follow a clean run, nor one that ends with an
# exception. NB.exit keeps its meaning, and music still playing at the end is no obstacle.
require 'harness'
require 'music_helpers'

class OpenALAtExitTest < Minitest::Test
  PLAYING = <<~'RUBY'
    $music = NB::Music.new('short.ogg', true)
    $music.play
    sleep 0.2
  RUBY

  # [name, execute.rb, exit status, standard output's last line]
  ENDINGS = [
    ['returns with music playing', PLAYING + "puts 'done'\n", 0, 'done'],
    ['raises with music playing', PLAYING + "raise 'boom'\n", 1, nil],
    ['exit(3)', "exit 3\n", 3, nil],
    # The release comes after at_exit blocks, which may still use the context.
    ['at_exit uses the context', "at_exit { puts AL.GenSources(1).size }\n", 0, '1'],
    ['NB.exit, then returns', PLAYING + "NB.exit\nputs 'after'\n", 0, 'after'],
    ['closed the start-up pair itself', <<~'RUBY', 0, 'closed'],
      context = ALC.GetCurrentContext
      device = ALC.GetContextsDevice(context)
      ALC.MakeContextCurrent(nil)
      ALC.DestroyContext(context)
      ALC.CloseDevice(device)
      puts 'closed'
    RUBY
  ].freeze

  def test_endings_leave_no_device_open
    ENDINGS.each do |name, execute, status, last_line|
      r = Harness.run_game(Harness.game(execute, files: MusicHelpers.fixture_files('short.ogg')))
      assert_equal status, r.status, "#{name}\n#{r}"
      refute_match(/AL lib|not closed/, r.stderr, "#{name}\n#{r}")
      assert_equal last_line, r.stdout.lines.last&.chomp, "#{name}\n#{r}" if last_line
      # A released pair is not released again: NB.exit's messages appear only for a second NB.exit.
      refute_match(/Null context|Null device|returned false/, r.stdout, "#{name}\n#{r}")
    end
  end

  # A forked child has none of OpenAL's threads (closing its copy of the device would wait for
  # them for ever): it leaves the device alone, and OpenAL reports that copy; the parent closes
  # its own.
  def test_forked_child
    r = Harness.run_game(Harness.game("Process.wait(fork { puts 'child' })\nputs 'parent'\n"), timeout: 60)
    assert_equal 0, r.status, r.to_s
    assert_equal %w[child parent], r.stdout.lines.last(2).map(&:chomp)
    assert_equal 1, r.stderr.scan('1 device not closed').size, r.to_s
  end
end
