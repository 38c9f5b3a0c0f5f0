# The AL and ALC modules inside the real engine (OpenAL Soft's null back-end): results and
# their kinds, argument errors raised before OpenAL is called, getters that OpenAL refuses,
# and devices and contexts that were closed or destroyed (through ALC or NB.exit), or never
# opened, which must not reach OpenAL again.
require 'music_helpers'

class ALBindingTest < Minitest::Test
  include Harness::InEngine

  HELPERS = <<~'RUBY'
    # "Class: message" of what the block raises, or nil.
    def raised
      yield
      nil
    rescue Exception => e
      "#{e.class}: #{e.message}"
    end
  RUBY

  AL_TESTS = HELPERS + <<~'RUBY'
    class ALFunctionsTest < Minitest::Test
      def setup
        AL.GetError
        @source = AL.GenSources(1).first
        @buffer = AL.GenBuffers(1).first
      end

      def teardown
        AL.DeleteSources([@source])
        AL.DeleteBuffers([@buffer])
      end

      def test_names_are_generated_and_deleted
        assert_equal [], AL.GenSources(0)
        buffers = AL.GenBuffers(2)
        assert_equal 2, buffers.uniq.size
        assert buffers.all? { |b| b.is_a?(Integer) && AL.IsBuffer(b) == true }
        assert_nil AL.DeleteBuffers([buffers[0]])
        assert_equal [false, true], buffers.map { |b| AL.IsBuffer(b) }
        AL.DeleteBuffers([buffers[1]])
        sources = AL.GenSources(3)
        assert_equal [true] * 3, sources.map { |s| AL.IsSource(s) }
        AL.DeleteSources(sources)
        assert_equal [false] * 3, sources.map { |s| AL.IsSource(s) }
        assert_equal AL::NO_ERROR, AL.GetError
      end

      def test_results_have_the_kinds_scripts_expect
        assert_same false, AL.IsEnabled(0x7FFF)
        assert_same true, AL.GetBoolean(AL::DOPPLER_FACTOR)
        AL.DopplerFactor(0.0)
        assert_same false, AL.GetBoolean(AL::DOPPLER_FACTOR)
        AL.DopplerFactor(1.0)
        assert_equal AL::INVERSE_DISTANCE_CLAMPED, AL.GetInteger(AL::DISTANCE_MODEL)
        assert_equal 1.0, AL.GetDouble(AL::DOPPLER_FACTOR)
        assert_match(/\A1\.1/, AL.GetString(AL::VERSION))
        AL.GetError
        assert_equal AL::NO_ERROR, AL.GetError
        AL.SourcePlay(@source + 1000)
        assert_equal AL::INVALID_NAME, AL.GetError
        assert_equal 0, AL.GetError
      end

      def test_setters_read_back
        assert_nil AL.Sourcef(@source, AL::GAIN, 1)
        assert_equal 1.0, AL.GetSourcef(@source, AL::GAIN)
        AL.Sourcef(@source, AL::PITCH, 0.5)
        assert_equal 0.5, AL.GetSourcef(@source, AL::PITCH)
        AL.Sourcei(@source, AL::LOOPING, AL::TRUE)
        assert_equal AL::TRUE, AL.GetSourcei(@source, AL::LOOPING)
        AL.Source3f(@source, AL::VELOCITY, 1, 2, 3)
        AL.Sourcefv(@source, AL::POSITION, [4, 5.5, 6, 99]) # extra values are not read
        assert_equal AL::NO_ERROR, AL.GetError
        AL.Listener3f(AL::POSITION, 1, 2, 3)
        assert_equal [1.0, 2.0, 3.0], AL.GetListener3f(AL::POSITION)
        AL.Listenerfv(AL::VELOCITY, [0.5, 0, -1])
        assert_equal [0.5, 0.0, -1.0], AL.GetListener3f(AL::VELOCITY)
        assert_nil AL.Listenerfv(AL::ORIENTATION, [0, 0, -1, 0, 1, 0])
        AL.Listenerf(AL::GAIN, 0.25)
        assert_equal 0.25, AL.GetListenerf(AL::GAIN)
        AL.Listenerf(AL::GAIN, 1)
        AL.DopplerFactor(2)
        AL.DopplerVelocity(1.5)
        AL.DistanceModel(AL::INVERSE_DISTANCE)
        assert_equal [2.0, 1.5, AL::INVERSE_DISTANCE],
                     [AL.GetDouble(AL::DOPPLER_FACTOR), AL.GetDouble(AL::DOPPLER_VELOCITY), AL.GetInteger(AL::DISTANCE_MODEL)]
        AL.DopplerFactor(1); AL.DopplerVelocity(1); AL.DistanceModel(AL::INVERSE_DISTANCE_CLAMPED)
        AL.Enable(0x7FFF)
        refute_equal AL::NO_ERROR, AL.GetError
        AL.Disable(0x7FFF)
        refute_equal AL::NO_ERROR, AL.GetError
      end

      def test_getters_that_openal_refuses_answer_zero
        bad = @source + 1000
        [[0, -> { AL.GetSourcei(bad, AL::SOURCE_STATE) }],
         [0.0, -> { AL.GetSourcef(bad, AL::GAIN) }],
         [0, -> { AL.GetBufferi(@buffer + 1000, AL::SIZE) }],
         [0.0, -> { AL.GetBufferf(@buffer, 0x7FFF) }],
         [0, -> { AL.GetListeneri(0x7FFF) }],
         [0.0, -> { AL.GetListenerf(0x7FFF) }],
         [[0.0, 0.0, 0.0], -> { AL.GetListener3f(0x7FFF) }]].each do |expected, get|
          100.times { assert_equal expected, get.call }
          refute_equal AL::NO_ERROR, AL.GetError
        end
      end

      def test_buffer_upload_and_the_queue
        samples = ([8000, -8000] * 2205).pack('s<*') # 0.1 s of a loud square wave at 22050 Hz
        assert_nil AL.BufferData(@buffer, AL::FORMAT_MONO16, samples, samples.size, 22_050)
        assert_equal [samples.size, 22_050, 16, 1],
                     [AL::SIZE, AL::FREQUENCY, AL::BITS, AL::CHANNELS].map { |p| AL.GetBufferi(@buffer, p) }
        second = AL.GenBuffers(1).first
        AL.BufferData(second, AL::FORMAT_MONO16, samples + "tail", samples.size, 22_050) # size, not length
        assert_equal samples.size, AL.GetBufferi(second, AL::SIZE)
        assert_nil AL.SourceQueueBuffers(@source, [@buffer, second])
        assert_equal 2, AL.GetSourcei(@source, AL::BUFFERS_QUEUED)
        AL.SourcePlay(@source)
        deadline = Time.now + 5
        sleep 0.01 until AL.GetSourcei(@source, AL::BUFFERS_PROCESSED) >= 1 || Time.now > deadline
        assert_nil AL.SourceUnqueueBuffers(@source, [0])
        assert_equal 1, AL.GetSourcei(@source, AL::BUFFERS_QUEUED)
        AL.SourceStop(@source)
        AL.SourceUnqueueBuffers(@source, [0])
        assert_equal [0, AL::NO_ERROR], [AL.GetSourcei(@source, AL::BUFFERS_QUEUED), AL.GetError]
        AL.SourcePause(@source); AL.SourceRewind(@source)
        assert_equal AL::INITIAL, AL.GetSourcei(@source, AL::SOURCE_STATE)
        AL.DeleteBuffers([second])
      end

      # Each raises before OpenAL is called: the buffer stays empty and no AL error is set.
      def test_argument_errors
        s = @source
        b = @buffer
        data = "\0" * 4
        cases = {
          -> { AL.Sourcef(s, AL::GAIN, nil) } => /\ATypeError: /,
          -> { AL.Sourcef(s, AL::GAIN) } => /\AArgumentError: wrong number of arguments/,
          -> { AL.Sourcei(s, AL::LOOPING, 2**40) } => /\ARangeError: /,
          -> { AL.Sourcefv(s, AL::POSITION, [1, 2]) } => 'ArgumentError: array length:2',
          -> { AL.Sourcefv(s, AL::GAIN, []) } => 'ArgumentError: array length:0',
          -> { AL.Sourcefv(s, AL::POSITION, [1, 'a', 3]) } => /\ATypeError: /,
          -> { AL.Sourcefv(s, AL::POSITION, 1.0) } => 'TypeError: type mismatch:Float',
          -> { AL.Listenerfv(AL::ORIENTATION, [0, 0, -1]) } => 'ArgumentError: array length:3',
          -> { AL.Listenerfv(AL::POSITION, nil) } => 'TypeError: type mismatch:NilClass',
          -> { AL.BufferData(b, AL::FORMAT_MONO16, data, 6, 22_050) } => 'ArgumentError: string length:4',
          -> { AL.BufferData(b, AL::FORMAT_MONO16, data, -2, 22_050) } => 'ArgumentError: negative size:-2',
          -> { AL.BufferData(b, AL::FORMAT_MONO16, 42, 2, 22_050) } => /\ATypeError: /,
          -> { AL.BufferData(b, AL::FORMAT_MONO16, nil, 0, 22_050) } => /\ATypeError: /,
          -> { AL.GenSources(-1) } => 'ArgumentError: negative count:-1',
          -> { AL.GenBuffers(-2**31) } => "ArgumentError: negative count:#{-2**31}",
          -> { AL.GenBuffers(2**31 - 1) } => "ArgumentError: count too large:#{2**31 - 1} (at most 1048576)",
          -> { AL.GenBuffers(2**40) } => /\ARangeError: /,
          -> { AL.DeleteSources(s) } => 'TypeError: type mismatch:Integer',
          -> { AL.DeleteBuffers([b, nil]) } => /\ATypeError: /,
          -> { AL.SourceQueueBuffers(s, nil) } => 'TypeError: type mismatch:NilClass',
          -> { AL.SourceUnqueueBuffers(s, 'ab') } => 'TypeError: type mismatch:String',
        }
        cases.each { |call, expected| assert_match expected, raised(&call) }
        # A conversion that shrinks the String afterwards cannot make OpenAL read past it.
        size = Object.new
        size.define_singleton_method(:to_int) { data.clear; 4 }
        assert_equal 'ArgumentError: string length:0', raised { AL.BufferData(b, AL::FORMAT_MONO16, data, size, 22_050) }
        assert_equal [0, AL::NO_ERROR], [AL.GetBufferi(b, AL::SIZE), AL.GetError]
        assert AL.IsSource(s)
        # OpenAL has no text for an unknown parameter.
        assert_match(/\AArgumentError: /, raised { AL.GetString(0x7FFF) })
      end

      # Counts far beyond what fits on a stack: the temporary arrays live on the heap.
      def test_large_counts
        assert_nil AL.DeleteSources(Array.new(3_000_000, 0))
        names = AL.GenBuffers(20_000)
        assert_equal 20_000, names.uniq.size
        AL.DeleteBuffers(names)
        dev = ALC.GetContextsDevice(ALC.GetCurrentContext)
        values = ALC.GetIntegerv(dev, ALC::MAJOR_VERSION, 1 << 20)
        assert_equal [1 << 20, 1, 0], [values.size, values.first, values.max_by { |v| v == 1 ? -1 : v }]
      end
    end
  RUBY

  def test_al_functions
    assert_in_engine_tests_pass(AL_TESTS, runs: 7)
  end

  ALC_TESTS = HELPERS + <<~'RUBY'
    class ALCTest < Minitest::Test
      def setup
        @startup = ALC.GetCurrentContext
        @device = ALC.GetContextsDevice(@startup)
      end

      def teardown
        ALC.MakeContextCurrent(@startup)
      end

      def test_queries_and_new_objects_on_every_call
        again = ALC.GetCurrentContext
        refute_same @startup, again
        refute_equal @startup, again
        assert_equal 1, ALC.MakeContextCurrent(again)
        assert_kind_of ALC::ALCdevice, ALC.GetContextsDevice(again)
        ALC.GetError(@device)
        assert_equal [1], ALC.GetIntegerv(@device, ALC::MAJOR_VERSION, 1)
        assert_kind_of String, ALC.GetString(@device, ALC::DEVICE_SPECIFIER)
        assert_equal ALC::NO_ERROR, ALC.GetError(@device)
        assert_equal [], ALC.GetIntegerv(@device, ALC::MAJOR_VERSION, 0)
        assert_equal ALC::INVALID_VALUE, ALC.GetError(@device)
        assert_match(/\AArgumentError: /, raised { ALC.GetString(@device, 0x7FFF) })
        assert_equal ALC::INVALID_ENUM, ALC.GetError(@device)
      end

      # On a device of its own: attributes change the whole device.
      def test_contexts_made_current_released_and_destroyed
        device = ALC.OpenDevice('')
        [[[], nil], [[ALC::FREQUENCY, 22_050], 22_050], [[ALC::FREQUENCY], nil]].each do |attributes, frequency|
          made = ALC.CreateContext(device, attributes)
          assert_equal 1, ALC.MakeContextCurrent(made), attributes.inspect
          assert_equal frequency, ALC.GetIntegerv(device, ALC::FREQUENCY, 1).first if frequency
          ALC.ProcessContext(made)
          ALC.SuspendContext(made)
          source = AL.GenSources(1).first
          assert AL.IsSource(source)
          assert_equal 1, ALC.MakeContextCurrent(nil)
          refute AL.IsSource(source), 'no context is current'
          assert_equal 1, ALC.MakeContextCurrent(ALC.GetCurrentContext), 'none current, handed on'
          refute AL.IsSource(source), 'still no context is current'
          ALC.MakeContextCurrent(@startup)
          refute AL.IsSource(source), 'the source belongs to the other context'
          ALC.DestroyContext(made)
        end
        ALC.CloseDevice(device)
      end

      # Every object that holds a released handle refuses, with the same message each time.
      def test_destroyed_contexts_and_closed_devices_never_reach_openal
        device = ALC.OpenDevice('')
        context = ALC.CreateContext(device, [])
        ALC.MakeContextCurrent(context)
        same_context = ALC.GetCurrentContext
        same_device = ALC.GetContextsDevice(same_context)
        ALC.DestroyContext(context)
        destroyed = 'RuntimeError: ALC::ALCcontext was destroyed'
        [context, same_context].each do |c|
          [-> { ALC.MakeContextCurrent(c) }, -> { ALC.ProcessContext(c) }, -> { ALC.SuspendContext(c) },
           -> { ALC.DestroyContext(c) }, -> { ALC.GetContextsDevice(c) }].each do |call|
            assert_equal destroyed, raised(&call)
          end
        end
        second = ALC.CreateContext(device, [])
        ALC.CloseDevice(same_device)
        closed = 'RuntimeError: ALC::ALCdevice was closed'
        [device, same_device].each do |d|
          [-> { ALC.CloseDevice(d) }, -> { ALC.CreateContext(d, []) }, -> { ALC.GetError(d) },
           -> { ALC.GetString(d, ALC::DEVICE_SPECIFIER) }, -> { ALC.GetIntegerv(d, ALC::MAJOR_VERSION, 1) }].each do |call|
            assert_equal closed, raised(&call)
          end
        end
        assert_equal destroyed, raised { ALC.MakeContextCurrent(second) }, 'a context dies with its device'
      end

      # A null handle (a failed open or create, no context current) is handed to OpenAL,
      # which answers it: device names and versions without a device, and errors otherwise.
      def test_null_handles_reach_openal
        nothing = ALC.OpenDevice('no such device')
        assert_kind_of ALC::ALCdevice, nothing
        assert_equal ALC::INVALID_VALUE, ALC.GetError(nothing), 'the failed open left its error'
        assert_equal ALC.GetString(@device, ALC::DEVICE_SPECIFIER),
                     ALC.GetString(nothing, ALC::DEFAULT_DEVICE_SPECIFIER)
        assert_equal [1], ALC.GetIntegerv(nothing, ALC::MAJOR_VERSION, 1)
        assert_equal ALC::NO_ERROR, ALC.GetError(nothing)
        no_context = ALC.CreateContext(nothing, [])
        assert_kind_of ALC::ALCcontext, no_context
        assert_equal ALC::INVALID_DEVICE, ALC.GetError(nothing)
        [-> { ALC.DestroyContext(no_context) }, -> { ALC.GetContextsDevice(no_context) }].each do |call|
          call.call
          assert_equal ALC::INVALID_CONTEXT, ALC.GetError(nothing)
        end
        ALC.ProcessContext(no_context)
        ALC.SuspendContext(no_context)
        assert_nil ALC.CloseDevice(nothing)
        assert_equal ALC::INVALID_DEVICE, ALC.GetError(nothing)
        source = AL.GenSources(1).first
        assert_equal 1, ALC.MakeContextCurrent(no_context)
        refute AL.IsSource(source), 'no context is current'
        ALC.MakeContextCurrent(@startup)
        assert AL.IsSource(source)
        AL.DeleteSources([source])
      end

      def test_argument_errors
        music_like = Object.new
        cases = {
          -> { ALC.MakeContextCurrent(music_like) } => /\ATypeError: wrong argument type Object \(expected ALC::ALCcontext\)/,
          -> { ALC.MakeContextCurrent(@device) } => /\ATypeError: .*expected ALC::ALCcontext/,
          -> { ALC.CloseDevice(@startup) } => /\ATypeError: .*expected ALC::ALCdevice/,
          -> { ALC.GetError(nil) } => /\ATypeError: /,
          -> { ALC.DestroyContext(nil) } => /\ATypeError: /,
          -> { ALC.CreateContext(@device, nil) } => 'TypeError: type mismatch:NilClass',
          -> { ALC.CreateContext(@device, [ALC::FREQUENCY, 'x']) } => /\ATypeError: /,
          # OpenAL takes any frequency and its mixer then never finishes an update.
          -> { ALC.CreateContext(@device, [ALC::FREQUENCY, -1]) } =>
            'ArgumentError: ALC.CreateContext: frequency -1 is not in 0..768000',
          -> { ALC.CreateContext(@device, [ALC::REFRESH, 50, ALC::FREQUENCY, 2**31 - 1]) } =>
            'ArgumentError: ALC.CreateContext: frequency 2147483647 is not in 0..768000',
          -> { ALC.OpenDevice(42) } => /\ATypeError: /,
          -> { ALC.OpenDevice("a\0b") } => /\AArgumentError: /,
          -> { ALC.GetIntegerv(@device, ALC::MAJOR_VERSION, -1) } => 'ArgumentError: negative size:-1',
          -> { ALC.GetIntegerv(@device, ALC::MAJOR_VERSION, 2**31 - 1) } => /\AArgumentError: size too large/,
          -> { ALC.GetIntegerv(@device, ALC::MAJOR_VERSION) } => /\AArgumentError: wrong number/,
          -> { ALC::ALCdevice.new } => /\ATypeError: /,
        }
        cases.each { |call, expected| assert_match expected, raised(&call) }
        assert_equal 1, ALC.MakeContextCurrent(@startup)
      end
    end
  RUBY

  def test_alc_functions
    assert_in_engine_tests_pass(ALC_TESTS, runs: 5)
  end

  # NB.exit releases the start-up pair once, and only while it is still alive: a context a
  # script made after destroying the start-up one (it may get the same address) survives it.
  def test_nb_exit_and_scripts_share_the_start_up_handles
    r = Harness.run_game(Harness.game(HELPERS + <<~'RUBY'))
      startup = ALC.GetCurrentContext
      device = ALC.GetContextsDevice(startup)
      ALC.MakeContextCurrent(nil)
      ALC.DestroyContext(startup)
      other = ALC.OpenDevice('')
      mine = ALC.CreateContext(other, [])
      ALC.MakeContextCurrent(mine)
      NB.exit
      puts "after exit: #{ALC.MakeContextCurrent(mine)} #{raised { ALC.CloseDevice(device) }}"
      puts "startup: #{raised { ALC.MakeContextCurrent(startup) }}"
      ALC.MakeContextCurrent(nil)
      ALC.DestroyContext(mine)
      ALC.CloseDevice(other)
      NB.exit
      puts 'done'
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "after exit: 1 RuntimeError: ALC::ALCdevice was closed\n"
    assert_includes r.stdout, "startup: RuntimeError: ALC::ALCcontext was destroyed\n"
    assert_match(/startup: .*\nNull context\nNull device\ndone\n\z/, r.stdout)
    assert_equal '', r.errors
  end

  # Music keeps to the context it was opened in: while a script has another one current, the
  # music's calls leave that context's sources (which may carry the same names) alone, and
  # destroying the music's context while it plays ends its refill quietly.
  def test_music_and_effects_on_other_contexts
    r = Harness.run_game(Harness.game(HELPERS + <<~'RUBY', files: MusicHelpers.fixture_files('mono44.ogg')))
      startup = ALC.GetCurrentContext
      device = ALC.GetContextsDevice(startup)
      music = NB::Music.new('mono44.ogg', true)
      music.play
      other = ALC.CreateContext(device, [])
      ALC.MakeContextCurrent(other)
      effect = AL.GenSources(1).first
      AL.Sourcef(effect, AL::GAIN, 0.25)
      music.volume = 2
      music.pause
      music.stop
      puts "effect #{effect} gain #{AL.GetSourcef(effect, AL::GAIN)} state #{AL.GetSourcei(effect, AL::SOURCE_STATE) == AL::INITIAL}"
      sleep 0.3
      ALC.MakeContextCurrent(nil)
      sleep 0.3
      ALC.MakeContextCurrent(startup)
      sleep 0.3
      ALC.DestroyContext(startup)
      sleep 0.3
      music.play
      music = nil
      GC.start
      ALC.MakeContextCurrent(other)
      puts "still usable: #{AL.IsSource(effect)} #{raised { ALC.MakeContextCurrent(startup) }}"
      ALC.MakeContextCurrent(nil)
      ALC.DestroyContext(other)
      NB.exit
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_match(/^effect (\d+) gain 0.25 state true$/, r.stdout)
    assert_includes r.stdout, "still usable: true RuntimeError: ALC::ALCcontext was destroyed\n"
    refute_match(/AL: /, r.stdout)
    assert_equal '', r.errors
  end
end
