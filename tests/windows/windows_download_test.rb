# `nimbrel-pack --windows`: a Windows player's download, made here, unpacked into an empty folder
# of a fresh Wine prefix that holds no Ruby, and played there.
require 'harness'
require 'open3'

class WindowsDownloadTest < Minitest::Test
  H = Harness
  EXAMPLE = File.join(H::SOURCE_DIR, 'examples')
  DLLS = %w[SDL.dll OpenAL32.dll x64-msvcrt-ruby310.dll libstdc++-6.dll libgcc_s_seh-1.dll
            libwinpthread-1.dll zlib1.dll].freeze

  def setup
    skip 'runs against the Windows engine (make test-windows)' unless H::WINDOWS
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
end
