# Every script function of the engine called with hostile values, in random order (see
# tests/hostile/hostile.rb). A fixed seed and a bounded number of calls in `make test`; longer
# runs with NIMBREL_HOSTILE_SEED, NIMBREL_HOSTILE_CALLS and NIMBREL_HOSTILE_SECONDS, or with
# tools/hostile-calls.sh, which goes through one seed after another.
require 'harness'
require 'music_helpers'

class HostileCallsTest < Minitest::Test
  LIBRARY = File.join(Harness::SOURCE_DIR, 'tests', 'hostile', 'hostile.rb')

  EXECUTE = <<~'RUBY'
    require ENV.fetch('NIMBREL_HOSTILE_LIBRARY')
    trace = File.open('trace.rb', 'w')
    trace.sync = true
    trace.puts "require #{ENV.fetch('NIMBREL_HOSTILE_LIBRARY').dump}"
    made, exceptions = Hostile.run(seed: Integer(ENV.fetch('NIMBREL_HOSTILE_SEED')),
                                   calls: Integer(ENV.fetch('NIMBREL_HOSTILE_CALLS')),
                                   seconds: Float(ENV.fetch('NIMBREL_HOSTILE_SECONDS')), trace: trace)
    puts "hostile calls: #{made}"
    puts "calls before SDL ended: #{Hostile.calls_before_exit || made}"
    exceptions.sort_by { |_, count| -count }.each { |klass, count| puts "  #{klass}: #{count}" }
    NB.exit
  RUBY

  # OpenGL keeps its context for nine tenths of the run. On the sanitizer build without
  # GL.NewList: there Mesa 22.3.6's display-list compiler is seen reading past its own vertex
  # store (its memcpy goes through the sanitizer), a Mesa fault the binding cannot avoid and
  # harmless on the plain build; suppressing it would also hide Mesa reading past a script's
  # String. With no list ever compiled, EndList, CallList and the rest still meet a context.
  # 10000 calls on the sanitizer build (seed 1 takes it seconds there; the next 10000 a minute).
  def test_hostile_calls
    sanitizer = ENV['ASAN_OPTIONS']
    run_hostile(ENV.fetch('NIMBREL_HOSTILE_EXIT_STRETCH', '0.1'),
                ENV.fetch('NIMBREL_HOSTILE_CALLS', sanitizer ? '10000' : '60000'),
                leave_out: sanitizer ? 'GL.NewList' : '')
  end

  # Calls that end SDL may come from the start: most calls then meet no OpenGL context.
  def test_hostile_calls_ending_sdl_early
    run_hostile('1', ENV.fetch('NIMBREL_HOSTILE_CALLS', '20000'))
  end

  # The kit's native modules and its Ruby alone: every call meets fonts, faces, textures, sprite
  # batches, particles and the files faces came from, some after SDL ended. About half a minute
  # on either build (its calls are slower than the bindings': fonts render their glyphs).
  def test_hostile_kit_and_fonts
    run_hostile('0.2', ENV.fetch('NIMBREL_HOSTILE_CALLS', ENV['ASAN_OPTIONS'] ? '20000' : '40000'), only: 'kit')
  end

  def run_hostile(exit_stretch, calls, leave_out: '', only: 'all')
    seed = ENV.fetch('NIMBREL_HOSTILE_SEED', '1')
    seconds = Float(ENV.fetch('NIMBREL_HOSTILE_SECONDS', '90'))
    dir = Harness.make_dir(Harness.game(EXECUTE))
    env = {
      'NIMBREL_HOSTILE_LIBRARY' => LIBRARY,
      'NIMBREL_HOSTILE_SEED' => seed,
      'NIMBREL_HOSTILE_CALLS' => calls,
      'NIMBREL_HOSTILE_SECONDS' => seconds.to_s,
      'NIMBREL_HOSTILE_MUSIC_DIR' => MusicHelpers.fixture_dir,
      'NIMBREL_HOSTILE_EXIT_STRETCH' => exit_stretch,
      'NIMBREL_HOSTILE_LEAVE_OUT' => leave_out,
      'NIMBREL_HOSTILE_ONLY' => only,
      # The interpreter's compacting collector handles its own SEGV faults.
      'ASAN_OPTIONS' => [ENV['ASAN_OPTIONS'], 'handle_segv=0'].compact.join(':'),
    }.merge(heap_checks)
    begin
      r = Harness.run_in(dir, env: env, timeout: seconds + 120)
    rescue RuntimeError => e
      flunk "#{e.message}\n#{last_calls(dir)}"
    end
    assert_equal 0, r.status, "seed #{seed}, exit stretch #{exit_stretch}, #{only}: #{r}\n#{last_calls(dir)}"
    assert_match(/^hostile calls: \d+$/, r.stdout)
    puts "seed #{seed}, exit stretch #{exit_stretch}, #{only}: #{r.stdout[/^hostile calls: \d+$/]}, #{r.stdout[/^calls before SDL ended: \d+$/]}"
  end

  MALLOC_DEBUG = '/lib/x86_64-linux-gnu/libc_malloc_debug.so.0'

  # The sanitizer does not see OpenGL's own writes (the driver is not instrumented): on the plain
  # build glibc's checked allocator catches a write past a String when the block is freed.
  def heap_checks
    return {} if ENV['ASAN_OPTIONS'] || !File.exist?(MALLOC_DEBUG)
    { 'LD_PRELOAD' => MALLOC_DEBUG, 'MALLOC_CHECK_' => '3', 'MALLOC_PERTURB_' => '165' }
  end

  def last_calls(dir)
    trace = File.join(dir, 'trace.rb')
    return '(no trace)' unless File.exist?(trace)
    "--- last calls (replay: #{trace})\n#{File.readlines(trace).last(25).join}"
  end
end
