# AL and ALC in the browser behave as on Linux where a script misuses them: every AL function
# with no current context, odd enums, the null context, the current context destroyed, a
# device closed under its contexts, and an old context object whose id emscripten's OpenAL has
# handed out again. The same game prints the same lines on both (for odd enums, that there is
# an error: which one differs between OpenAL Soft and emscripten's), and the page never ends with
# a JavaScript error.
require 'web_harness'

class WebOpenALTest < Minitest::Test
  GAME = <<~'RUBY'
    def show(label, any_error: false)
      value = begin
        yield.inspect
      rescue StandardError => e
        "#{e.class}: #{e.message}"
      end
      error = AL.GetError
      puts "#{label}: #{value} al=#{any_error ? error != AL::NO_ERROR : error}"
    end
    startup = ALC.GetCurrentContext
    device = ALC.GetContextsDevice(startup)
    source = AL.GenSources(1).first
    buffer = AL.GenBuffers(1).first
    { 'AL.GetInteger' => -> { AL.GetInteger(0x7fff) }, 'AL.GetSourcei' => -> { AL.GetSourcei(source, 0x7fff) },
      'AL.GetBufferf' => -> { AL.GetBufferf(buffer, 0x7fff) }, 'AL.IsEnabled' => -> { AL.IsEnabled(0x7fff) },
      'AL.Sourcei' => -> { AL.Sourcei(source, 0x7fff, 1) }, 'AL.DistanceModel' => -> { AL.DistanceModel(0x1234) },
      'AL.BufferData' => -> { AL.BufferData(buffer, 0x7777, "\0" * 64, 64, 22050) } }.each do |name, call|
      show("#{name} with an odd enum", any_error: true, &call)
    end
    show('ALC.GetString with an odd enum') { [ALC.GetString(device, 0x7fff)] rescue [$!.class, ALC.GetError(device)] }
    show('all attributes, room for one fewer') do
      made = ALC.CreateContext(device, [ALC::FREQUENCY, 22050])
      ALC.MakeContextCurrent(made)
      size = ALC.GetIntegerv(device, ALC::ATTRIBUTES_SIZE, 1).first
      [ALC.GetIntegerv(device, ALC::ALL_ATTRIBUTES, size - 1).size == size - 1, ALC.GetError(device)].tap do
        ALC.MakeContextCurrent(startup)
        ALC.DestroyContext(made)
      end
    end
    show('refresh and sync') do
      made = ALC.CreateContext(device, [ALC::REFRESH, 60, ALC::SYNC, 0])
      [ALC.GetContextsDevice(made).class, ALC.GetError(device)].tap { ALC.DestroyContext(made) }
    end
    show('no current context') { ALC.MakeContextCurrent(nil) }
    none = ALC.GetCurrentContext
    calls = {
      'Enable' => [0xC000], 'Disable' => [0xC000], 'IsEnabled' => [0xC000], 'GetString' => [AL::VENDOR],
      'GetBoolean' => [AL::DOPPLER_FACTOR], 'GetInteger' => [AL::DISTANCE_MODEL], 'GetDouble' => [AL::DOPPLER_FACTOR],
      'Listenerf' => [AL::GAIN, 0.5], 'Listeneri' => [AL::GAIN, 1], 'Listener3f' => [AL::POSITION, 1.0, 2.0, 3.0],
      'Listenerfv' => [AL::ORIENTATION, [0.0] * 6], 'GetListeneri' => [AL::GAIN], 'GetListenerf' => [AL::GAIN],
      'GetListener3f' => [AL::POSITION], 'GenSources' => [2], 'DeleteSources' => [[source]], 'IsSource' => [source],
      'Sourcei' => [source, AL::LOOPING, 1], 'Sourcef' => [source, AL::GAIN, 0.5],
      'Source3f' => [source, AL::POSITION, 1.0, 2.0, 3.0], 'Sourcefv' => [source, AL::POSITION, [1.0, 2.0, 3.0]],
      'GetSourcei' => [source, AL::SOURCE_STATE], 'GetSourcef' => [source, AL::GAIN], 'SourcePlay' => [source],
      'SourcePause' => [source], 'SourceRewind' => [source], 'SourceStop' => [source], 'GenBuffers' => [2],
      'DeleteBuffers' => [[buffer]], 'IsBuffer' => [buffer],
      'BufferData' => [buffer, AL::FORMAT_MONO8, "\0" * 8, 8, 22050], 'GetBufferi' => [buffer, AL::SIZE],
      'GetBufferf' => [buffer, AL::SIZE], 'SourceQueueBuffers' => [source, [buffer]],
      'SourceUnqueueBuffers' => [source, [buffer]], 'DopplerFactor' => [2.0], 'DopplerVelocity' => [2.0],
      'DistanceModel' => [AL::INVERSE_DISTANCE]
    }
    calls.each { |name, args| show("AL.#{name} with no context") { AL.send(name, *args) } }
    show('the null context') do
      [ALC.ProcessContext(none), ALC.SuspendContext(none), ALC.DestroyContext(none),
       ALC.GetContextsDevice(none).class, ALC.MakeContextCurrent(none)]
    end
    show('the current context destroyed') do
      made = ALC.CreateContext(device, [])
      ALC.MakeContextCurrent(made)
      ALC.DestroyContext(made)
      [ALC.GetError(device), AL.GenSources(1)]
    end
    show('an old context whose id is used again') do
      first = ALC.CreateContext(device, [])
      ALC.DestroyContext(first)
      second = ALC.CreateContext(device, [])
      made = ALC.MakeContextCurrent(second)
      old = begin
        ALC.MakeContextCurrent(first)
      rescue RuntimeError => e
        e.message
      end
      [made, old, AL.GenSources(1).size, ALC.MakeContextCurrent(nil)].tap { ALC.DestroyContext(second) }
    end
    show('a device closed under its current context') do
      opened = ALC.OpenDevice(ALC.GetString(device, ALC::DEVICE_SPECIFIER))
      made = ALC.CreateContext(opened, [])
      ALC.MakeContextCurrent(made)
      ALC.CloseDevice(opened)
      after = begin
        ALC.MakeContextCurrent(made)
      rescue RuntimeError => e
        e.message
      end
      [after, AL.IsSource(source)]
    end
    show('the start-up context again') { [ALC.MakeContextCurrent(startup), AL.IsSource(source)] }
  RUBY

  def test_misuse_gives_the_same_results_as_on_linux
    dir = Harness.make_dir(Harness.game(GAME))
    native = Harness.run_in(dir)
    assert_equal 0, native.status, native.to_s
    expected = native.stdout.lines(chomp: true).grep(/: .* al=/)
    result = WebHarness.play(WebHarness.pack(dir).first, 'steps' => WebHarness.start_and_finish)
    page = result['page'] || {}
    assert_nil result['failed'], WebHarness.describe(result)
    assert_empty result['pageErrors'], WebHarness.describe(result)
    assert_equal 'ended', page['state'], WebHarness.describe(result)
    assert_equal expected, (page['output'] || []).grep(/: .* al=/)
    # Emscripten's OpenAL notes once that alDopplerVelocity is deprecated; nothing else is written.
    assert_empty WebHarness.errors(result).grep_v(/\AalDopplerVelocity\(\) is deprecated/), WebHarness.describe(result)
  end
end
