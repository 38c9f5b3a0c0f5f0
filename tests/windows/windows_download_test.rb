# `nimbrel-pack --windows`: a Windows player's download, made here, unpacked into an empty folder
# of a fresh Wine prefix that holds no Ruby, and played there.
require 'harness'
require 'open3'
require 'own_folder_game'
require 'window_driver'

class WindowsDownloadTest < Minitest::Test
  H = Harness
  EXAMPLE = File.join(H::SOURCE_DIR, 'examples')
  DLLS = %w[SDL.dll OpenAL32.dll x64-msvcrt-ruby310.dll libstdc++-6.dll libgcc_s_seh-1.dll
            libwinpthread-1.dll zlib1.dll].freeze

  def setup
    skip 'runs against the Windows engine (make test-windows)' unless H::WINDOWS
  end

  OBJDUMP = 'x86_64-w64-mingw32-objdump'

  # Sections of a DLL or a compiled extension that only a debugger reads.
  def debug_sections(path)
    out, status = Open3.capture2e(OBJDUMP, '-h', path)
    assert status.success?, out
    out.scan(/^\s*\d+\s+(\.debug\w*)/).flatten
  end

  def test_the_example_game_downloaded_plays_in_a_fresh_prefix
    parent = H.make_dir
    # The example game as its sources hold it (a test run of its demo leaves a screenshot).
    game = File.join(H.make_dir, 'examples')
    FileUtils.cp_r(EXAMPLE, game)
    FileUtils.rm_f(File.join(game, 'screenshot.png'))
    out = File.join(parent, 'star-catcher')
    log, status = Open3.capture2e(H::PACK, '--windows', game, '-o', out)
    assert status.success?, log
    assert_match(/with the engine for windows\nArchive: #{Regexp.escape(out)}\.zip\n/, log)

    files = Dir.glob('**/*', base: out).select { |f| File.file?(File.join(out, f)) }
    assert_equal (%w[examples.exe main_logo.png] + DLLS).sort, files.reject { |f| f.include?('/') }.sort
    %w[lib/ruby/set.rb lib/ruby/json.rb lib/ruby/native/enc/encdb.so lib/ruby/native/json/ext/parser.so
       lib/ruby/native/rbconfig.rb data/music.ogg].each { |f| assert_includes files, f }
    assert_empty files.grep(%r{\A(?!lib/ruby/).*\.rb\z}), 'the scripts travel in main_logo.png'
    assert_empty files.grep(%r{\Alib/ruby/(rubygems|rdoc|irb)\b})
    assert_includes files, 'lib/nimbrel-download'

    # What is shipped carries no debugging sections, and so takes less room than the build's.
    compiled = files.grep(/\.(dll|so)\z/)
    assert_operator compiled.size, :>, 40
    compiled.each { |f| assert_empty debug_sections(File.join(out, f)), f }
    native = ->(dir) { Dir.glob('**/*', base: dir).sum { |f| File.size(File.join(dir, f)) } }
    windows_build = File.dirname(H::BIN)
    assert_operator native.(File.join(out, 'lib/ruby/native')), :<,
                    native.(File.join(windows_build, 'lib/ruby/native')) * 0.8

    prefix = Dir.mktmpdir('nimbrel-fresh-wine-')
    env = { 'WINEPREFIX' => prefix, 'WINEDEBUG' => '-all', 'WINEDLLOVERRIDES' => 'mscoree=;mshtml=;winemenubuilder.exe=d',
            'SDL_VIDEODRIVER' => nil }
    begin
      system(env, 'wine', 'wineboot', '--init', out: File::NULL, err: File::NULL, exception: true)
      games = File.join(prefix, 'drive_c', 'Games')
      FileUtils.mkdir_p(games)
      system('unzip', '-q', "#{out}.zip", '-d', games, exception: true)
      assert_empty Dir.glob('**/ruby*.exe', base: prefix), 'the prefix holds no Ruby'
      folder = File.join(games, 'star-catcher')
      # Started from another folder, with a player's Ruby settings that must not reach it.
      player = env.merge('NIMBREL_EXAMPLE_DEMO' => '1', 'ALSOFT_DRIVERS' => 'null',
                         'RUBYOPT' => '-rnothing_here', 'RUBYLIB' => 'C:\\nowhere')
      wine_out, status = Open3.capture2e(player, 'wine', 'C:\\Games\\star-catcher\\examples.exe', chdir: parent)
      stdout = File.binread(File.join(folder, 'stdout.txt')) rescue ''
      stderr = File.binread(File.join(folder, 'stderr.txt')) rescue ''
      report = "status #{status.exitstatus}\n--- stdout.txt\n#{stdout}\n--- stderr.txt\n#{stderr}\n--- wine\n#{wine_out}"
      assert_equal 0, status.exitstatus, report
      assert_match(/demo over after 360 steps, score \d+/, stdout, report)
      assert File.file?(File.join(folder, 'screenshot.png')), report
    ensure
      system(env, 'wineserver', '-k', out: File::NULL, err: File::NULL)
      FileUtils.rm_rf(prefix)
    end
  end

  # Scripts that read data by their own folder do so from the Windows download as on Linux in
  # development; the Windows SDL's own video driver, which the guide names for Wine, and no
  # other, starts the engine.
  def test_scripts_find_data_by_their_own_folder_and_the_video_driver_the_guide_names
    game = File.join(H.make_dir, 'own_folder')
    H.write_files(game, H.game(OwnFolderGame::EXECUTE, files: OwnFolderGame::FILES))
    out = File.join(H.make_dir, 'own_folder')
    log, status = Open3.capture2e(H::PACK, '--windows', game, '-o', out)
    assert status.success?, log
    [[nil, 0], ['windib', 0], ['x11', 1]].each do |driver, expected|
      %w[stdout.txt stderr.txt].each { |f| FileUtils.rm_f(File.join(out, f)) }
      _, status = Open3.capture2e({ 'WINEDEBUG' => '-all', 'SDL_VIDEODRIVER' => driver, 'ALSOFT_DRIVERS' => 'null' },
                                  'wine', File.join(out, 'own_folder.exe'), chdir: H.make_dir)
      stdout = File.binread(File.join(out, 'stdout.txt')) rescue ''
      stderr = File.binread(File.join(out, 'stderr.txt')) rescue ''
      assert_equal expected, status.exitstatus, "#{driver.inspect}\n#{stdout}\n#{stderr}"
      if expected.zero?
        assert H.from_windows(stdout).end_with?("Nimbrel loaded, starting game code.\n#{OwnFolderGame::OUTPUT}"), stdout
      else
        assert_equal "Couldn't initialize SDL: No available video device\n", H.from_windows(stderr)
      end
    end

    # The guide's own command for checking a Windows download, run where a CI has set
    # SDL_VIDEODRIVER=x11 for the Linux engine, as the testing page tells it to.
    guide = File.read(File.join(H::SOURCE_DIR, 'docs/shipping.md'))
    command = guide[/^```sh\n(cd dist\/mygame && .*wine mygame\.exe.*)\n```/, 1]
    assert command, 'the guide shows how to run a Windows download under Wine'
    command = command.sub('cd dist/mygame', "cd #{out}").sub('mygame.exe', 'own_folder.exe')
    %w[stdout.txt stderr.txt].each { |f| FileUtils.rm_f(File.join(out, f)) }
    shown, status = Open3.capture2e({ 'WINEDEBUG' => '-all', 'SDL_VIDEODRIVER' => 'x11', 'ALSOFT_DRIVERS' => 'null' },
                                    'sh', '-c', command)
    assert status.success?, shown
    assert H.from_windows(shown).end_with?(OwnFolderGame::OUTPUT), shown
  end

  # --name and --icon: the executable's own icon and version names, and the window's title and
  # icon when the game names none.
  def test_name_and_icon_in_the_executable_and_on_the_window
    game = File.join(H.make_dir, 'hero')
    H.write_files(game, H.game(WindowDriver::GAME_HELPERS + <<~'RUBY'))
      NB.open_screen(64, 64, {})
      mark('ready')
      wait_for('done')
    RUBY
    icon = File.join(H.make_dir, 'icon.png')
    system('convert', '-size', '48x48', 'xc:#2040a0', icon, exception: true)
    out = File.join(H.make_dir, 'hero')
    name = "Star Catcher: \"Deluxe\" \u2605"
    log, status = Open3.capture2e(H::PACK, '--windows', game, '-o', out, '--name', name, '--icon', icon)
    assert status.success?, log
    exe = File.join(out, 'hero.exe')

    rc, status = Open3.capture2e('x86_64-w64-mingw32-windres', '-i', exe, '-O', 'rc')
    assert status.success?, rc
    %w[FileDescription ProductName].each do |key|
      assert_includes rc, %(VALUE "#{key}", L"Star Catcher: ""Deluxe"" \\x2605"\n)
    end
    extracted = File.join(H.make_dir, 'hero')
    system('wrestool', '-x', '--raw', '-t', '3', exe, '-o', "#{extracted}.png", exception: true)
    assert_equal File.binread(icon), File.binread("#{extracted}.png")
    system('wrestool', '-x', '-t', '14', exe, '-o', "#{extracted}.ico", exception: true)
    assert_equal 'PNG 48x48', Open3.capture2('identify', '-format', '%m %wx%h', "#{extracted}.ico")[0]

    r = H.run_in(H.make_dir, command: ['wine', exe], env: WindowDriver.env.merge('WINEDEBUG' => '-all', 'SDL_VIDEODRIVER' => nil)) do |pid|
      WindowDriver.wait_for(out, 'ready', timeout: 60)
      # (SDL 1.2 titles Windows windows in the system's 8-bit code page: the star does not
      # survive there, whoever names the window.)
      assert_equal 'Star Catcher: "Deluxe" ?', WindowDriver.window_name(WindowDriver.window_of(pid))
      WindowDriver.mark(out, 'done')
    end
    assert_equal 0, r.status, r.to_s
  end
end
