# The hostile calls of tests/hostile/hostile.rb (every script function with hostile values, in
# random order) in the browser, where GL goes through the browser GL layer: only interpreter
# exceptions may come back; the page must reach the end of the run. Music and the AL and ALC
# modules are left out (see EXECUTE).
require 'web_harness'
require 'music_helpers'

class WebGLHostileTest < Minitest::Test
  EXECUTE = <<~'RUBY'
    # The library asks the process's memory map whether it runs under the sanitizer.
    ['/proc', '/proc/self'].each { |d| Dir.mkdir(d) unless File.directory?(d) }
    File.write('/proc/self/maps', '') unless File.exist?('/proc/self/maps')
    # AL and ALC are left out: emscripten's OpenAL ends the page on an AL call with no current
    # context and on destroying a context it no longer knows.
    ENV['NIMBREL_HOSTILE_LEAVE_OUT'] = ([ENV['NIMBREL_HOSTILE_LEAVE_OUT']] +
      [AL, ALC].flat_map { |m| m.singleton_methods(false).map { |name| "#{m}.#{name}" } }).compact.join(',')
    # No compacting collector in the browser's Ruby: a full collection in its place.
    GC.singleton_class.prepend(Module.new { def compact = GC.start })
    require_relative '../hostile'
    made, exceptions = Hostile.run(seed: Integer(ENV.fetch('NIMBREL_HOSTILE_SEED')),
                                   calls: Integer(ENV.fetch('NIMBREL_HOSTILE_CALLS')),
                                   seconds: Float(ENV.fetch('NIMBREL_HOSTILE_SECONDS')))
    puts "hostile calls: #{made}"
    exceptions.sort_by { |_, count| -count }.each { |klass, count| puts "  #{klass}: #{count}" }
    NB.exit
  RUBY

  # The browser's Ruby is built without the continuation extension: the calls that would take
  # one raise instead.
  CONTINUATION = <<~'RUBY'
    module Kernel
      def callcc = raise('no continuations in the browser')
    end
  RUBY

  def test_hostile_calls_end_in_exceptions_only
    files = Harness.game(EXECUTE).merge('hostile.rb' => File.read(File.join(Harness::SOURCE_DIR, 'tests', 'hostile', 'hostile.rb')),
                                        'continuation.rb' => CONTINUATION)
    dir = Harness.make_dir(files)
    FileUtils.cp_r(File.join(Harness::TESTDATA, 'png'), File.join(dir, 'png'))
    # The music fixtures but the sparse ones of a gigabyte and more, which no page loads.
    FileUtils.mkdir_p(File.join(dir, 'music'))
    Dir[File.join(MusicHelpers.fixture_dir, '*')].select { |f| File.size(f) < 1_000_000 }.each { |f| FileUtils.cp(f, File.join(dir, 'music')) }
    folder, = WebHarness.pack(dir)
    env = { 'NIMBREL_HOSTILE_SEED' => ENV.fetch('NIMBREL_HOSTILE_SEED', '1'),
            'NIMBREL_HOSTILE_CALLS' => ENV.fetch('NIMBREL_HOSTILE_CALLS', '20000'),
            'NIMBREL_HOSTILE_SECONDS' => '60', 'NIMBREL_TESTDATA' => '/game',
            'NIMBREL_HOSTILE_MUSIC_DIR' => '/game/music', 'NIMBREL_HOSTILE_EXIT_STRETCH' => '0.1',
            'NIMBREL_HOSTILE_LEAVE_OUT' => ENV.fetch('NIMBREL_WEB_HOSTILE_LEAVE_OUT', 'NB::Music.new') }
    result = WebHarness.play(folder, 'env' => env, 'steps' => WebHarness.start_and_finish, 'timeout' => 180_000)
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    assert_empty result['pageErrors'].grep_v(/ExitStatus/), WebHarness.describe(result)
    assert_match(/\Ahostile calls: \d+\z/, result['page']['output'].grep(/hostile calls/).first.to_s)
    puts result['page']['output'].grep(/hostile calls|: \d+\z/)
  end
end
