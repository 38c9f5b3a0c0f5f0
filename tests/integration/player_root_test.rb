# A Linux download starts and plays where the guide's system parts alone are present: in a clean
# Debian 12 made with debootstrap (minbase, OpenGL and GLX, X11: tools/run-in-player-root.sh),
# which has no sound server's library, no Ruby and none of the engine's libraries; and on this
# machine with the download's libraries hidden (tools/run-as-player.sh), where the sound
# servers' libraries are, and where a PulseAudio server of the test's own plays what it hears.
require 'harness'
require 'star_catcher_demo'
require 'open3'

class PlayerRootTest < Minitest::Test
  H = Harness
  IN_ROOT = File.join(H::SOURCE_DIR, 'tools/run-in-player-root.sh')
  AS_PLAYER = File.join(H::SOURCE_DIR, 'tools/run-as-player.sh')
  EXAMPLE = File.join(H::SOURCE_DIR, 'examples')

  # The sanitizers' options of a sanitizer build, with their suppression files copied where the
  # clean system sees them (its /tmp is this machine's).
  def root_env(env)
    %w[LSAN_OPTIONS UBSAN_OPTIONS].each_with_object(env.dup) do |name, result|
      next unless ENV[name]
      result[name] = ENV[name].gsub(/(?<![\w])suppressions=([^:]+)/) do
        file = Regexp.last_match(1)
        copy = File.join(H.make_dir, File.basename(file))
        FileUtils.cp(file, copy)
        "suppressions=#{copy}"
      end
    end
  end

  # (LeakSanitizer's tracer crashes in most runs in the clean system; the same demo's leaks are
  # checked where it runs on this machine, in download_test.)
  def run_in_root(command, env)
    env = env.merge('ASAN_OPTIONS' => "#{ENV['ASAN_OPTIONS']}:detect_leaks=0") if ENV['ASAN_OPTIONS'] && command.first == IN_ROOT
    H.run_in(H.make_dir, command: command, env: root_env(env), timeout: 300)
  end

  def pack_download(game_dir, out)
    output, status = Open3.capture2e(H::PACK, '--linux', game_dir, '-o', out)
    assert status.success?, output
  end

  # The example's demo gives the lines it gives in development, and its music and pickups are
  # heard through OpenAL Soft's wave back-end.
  def test_example_demo_plays_in_a_clean_debian
    development = H.make_dir
    FileUtils.cp_r(Dir.glob(File.join(EXAMPLE, '*')), development)
    dev = H.run_in(development, env: { 'NIMBREL_EXAMPLE_DEMO' => '1' })
    assert_equal 0, dev.status, dev.to_s

    download = File.join(H.make_dir, 'star-catcher')
    pack_download(EXAMPLE, download)
    wav = File.join(H.make_dir, 'heard.wav')
    env = StarCatcherDemo.wave_env(File.dirname(wav), wav).merge('NIMBREL_EXAMPLE_DEMO' => '1')
    player = run_in_root([IN_ROOT, File.join(download, 'examples')], env)
    assert_equal 0, player.status, player.to_s
    # The first run on a machine makes the clean system, and says so.
    assert_equal '', player.errors.lines.reject { |line| line.start_with?('[player-root] ') }.join
    assert_equal dev.stdout.lines.drop(1).join, player.stdout

    wave = MusicHelpers::Wave.read(wav)
    assert_operator wave.seconds(wave.sounding_range.size), :>, 5, 'the music plays throughout'
    assert_equal StarCatcherDemo.caught(player.stdout), StarCatcherDemo.pings(wave), 'one ping per star caught'
  end

  # With OpenAL Soft choosing its own back-end, the download loads whichever sound server's
  # library the system has, and starts silent where there is none.
  def test_each_sound_server_is_used_where_its_library_is
    game = File.join(H.make_dir, 'quiet')
    H.write_files(game, H.game("puts 'started'\n"))
    download = File.join(H.make_dir, 'quiet')
    pack_download(game, download)
    env = { 'ALSOFT_DRIVERS' => nil, 'ALSOFT_LOGLEVEL' => '3' }
    # (In a sanitizer build, LeakSanitizer's tracer crashes every time it stops the threads
    # PipeWire's client starts: these runs look at what is loaded, the others check leaks.)
    env['ASAN_OPTIONS'] = "#{ENV['ASAN_OPTIONS']}:detect_leaks=0" if ENV['ASAN_OPTIONS']
    libraries = %w[libpipewire-0.3.so.0 libpulse.so.0 libasound.so.2]
    [[IN_ROOT, libraries], [AS_PLAYER, []]].each do |runner, missing|
      command = runner == AS_PLAYER ? [runner, download] : [runner]
      r = run_in_root(command + [File.join(download, 'quiet')], env)
      assert_equal 0, r.status, r.to_s
      assert r.stdout.end_with?("started\n"), r.to_s
      libraries.each do |library|
        assert_equal missing.include?(library), r.stderr.include?("Failed to load #{library}"),
                     "#{File.basename(runner)}: #{library}\n#{r.stderr}"
      end
    end
  end

  # With a PulseAudio server there (one of this test's own, its output a null sink recorded
  # from its monitor), OpenAL Soft finds it by itself and the game is heard through it.
  def test_plays_through_the_sound_server_that_is_there
    dir = H.make_dir
    socket = File.join(dir, 'pulse.sock')
    server_env = { 'HOME' => dir, 'PULSE_RUNTIME_PATH' => File.join(dir, 'run') }
    server = Process.spawn(server_env, 'pulseaudio', '--daemonize=no', '--exit-idle-time=-1', '-n',
                           '--use-pid-file=no', '--disable-shm=yes', '--load=module-null-sink sink_name=heard',
                           "--load=module-native-protocol-unix auth-anonymous=1 socket=#{socket}",
                           out: File::NULL, err: File::NULL)
    client = { 'PULSE_SERVER' => "unix:#{socket}" }
    deadline = Time.now + 30
    sleep 0.1 until system(client, 'pactl', 'info', out: File::NULL, err: File::NULL) || Time.now > deadline
    raw = File.join(dir, 'heard.raw')
    recorder = Process.spawn(client, 'parec', '-d', 'heard.monitor', '--raw', '--format=s16le', '--rate=44100',
                             '--channels=2', out: raw, err: File::NULL)
    download = File.join(H.make_dir, 'star-catcher')
    pack_download(EXAMPLE, download)
    env = client.merge('ALSOFT_DRIVERS' => nil, 'NIMBREL_EXAMPLE_DEMO' => '1', 'ALSOFT_LOGLEVEL' => '2')
    env['ASAN_OPTIONS'] = "#{ENV['ASAN_OPTIONS']}:detect_leaks=0" if ENV['ASAN_OPTIONS'] # (LeakSanitizer's tracer and PipeWire's threads, as above)
    player = H.run_in(H.make_dir, command: [AS_PLAYER, download, File.join(download, 'examples')], env: env)
    assert_equal 0, player.status, player.to_s
    Process.kill('TERM', recorder)
    Process.wait(recorder)
    samples = File.binread(raw).unpack('s<*')
    loud = samples.each_slice(2 * 4410).count { |tenth| tenth.map(&:abs).max.to_i > 1000 }
    assert_operator loud, :>, 10, "at least a second of the demo's music heard through PulseAudio\n#{player.stderr}"
  ensure
    [recorder, server].compact.each do |pid|
      Process.kill('TERM', pid) rescue nil
      Process.wait(pid) rescue nil
    end
  end
end
