# A Linux download starts and plays where the guide's system parts alone are present: in a clean
# Debian 12 made with debootstrap (minbase, OpenGL and GLX, X11: tools/run-in-player-root.sh),
# which has no sound server's library, no Ruby and none of the engine's libraries; and on this
# machine with the download's libraries hidden (tools/run-as-player.sh), where the sound
# servers' libraries are.
require 'harness'
require 'star_catcher_demo'
require 'open3'

class PlayerRootTest < Minitest::Test
  H = Harness
  IN_ROOT = File.join(H::SOURCE_DIR, 'tools/run-in-player-root.sh')
  AS_PLAYER = File.join(H::SOURCE_DIR, 'tools/run-as-player.sh')
  EXAMPLE = File.join(H::SOURCE_DIR, 'examples')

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
    player = H.run_in(H.make_dir, command: [IN_ROOT, File.join(download, 'examples')], env: env, timeout: 300)
    assert_equal 0, player.status, player.to_s
    assert_equal '', player.errors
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
    libraries = %w[libpipewire-0.3.so.0 libpulse.so.0 libasound.so.2]
    [[IN_ROOT, libraries], [AS_PLAYER, []]].each do |runner, missing|
      command = runner == AS_PLAYER ? [runner, download] : [runner]
      r = H.run_in(H.make_dir, command: command + [File.join(download, 'quiet')], env: env, timeout: 300)
      assert_equal 0, r.status, r.to_s
      assert r.stdout.end_with?("started\n"), r.to_s
      libraries.each do |library|
        assert_equal missing.include?(library), r.stderr.include?("Failed to load #{library}"),
                     "#{File.basename(runner)}: #{library}\n#{r.stderr}"
      end
    end
  end
end
