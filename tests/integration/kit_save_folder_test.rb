# Nimbrel.save_folder: a folder of the player's own for a game's saves, under XDG_DATA_HOME (or
# ~/.local/share), kept from one run to the next, and refused names that are not one folder.
require 'harness'

class KitSaveFolderTest < Minitest::Test
  H = Harness

  GAME = H.game(<<~'RUBY', load_extra: "require 'nimbrel'\n")
    folder = Nimbrel.save_folder('Star Catcher')
    file = File.join(folder, 'scores.txt')
    puts "folder #{folder}"
    puts "previous #{File.exist?(file) ? File.read(file) : 'none'}"
    File.write(file, 'ten')
    printf("mode %o\n", File.stat(folder).mode & 0o777) unless File::ALT_SEPARATOR
    ['', '.', '..', 'a/b', 'a\\b', ' padded', 'C:', "nul\0"].each do |name|
      Nimbrel.save_folder(name)
      puts "took #{name.inspect}"
    rescue ArgumentError => e
      puts e.message
    end
  RUBY

  REFUSED = ['', '.', '..', 'a/b', 'a\\b', ' padded', 'C:', "nul\0"].map do |name|
    "a save folder's name must be one folder name, not #{name.inspect}\n"
  end.join

  def test_save_folder_follows_the_xdg_rules_and_keeps_its_files
    skip 'Windows keeps it under %APPDATA% (the next test)' if H::WINDOWS
    home = H.make_dir
    data = File.join(H.make_dir, 'deep', 'data')
    [
      [{ 'XDG_DATA_HOME' => data }, File.join(data, 'Star Catcher')],
      [{ 'XDG_DATA_HOME' => nil }, File.join(home, '.local/share/Star Catcher')],
      [{ 'XDG_DATA_HOME' => 'relative/data' }, File.join(home, '.local/share/Star Catcher')]
    ].each_with_index do |(env, folder), i|
      game = H.make_dir(GAME)
      runs = Array.new(2) { H.run_in(game, env: env.merge('HOME' => home)) }
      runs.each { |r| assert_equal 0, r.status, r.to_s }
      previous = i == 2 ? 'ten' : 'none' # the third case shares the second one's folder
      assert runs[0].stdout.end_with?("folder #{folder}\nprevious #{previous}\nmode 700\n#{REFUSED}"), runs[0].to_s
      assert_includes runs[1].stdout, "previous ten\n", 'the save is there on the next run'
      refute File.exist?(File.join(game, 'scores.txt'))
    end
  end

  # Wine gives the program its own %APPDATA%, in the Wine prefix's drive C:.
  def test_save_folder_on_windows_is_under_appdata
    skip 'runs against the Windows engine (make test-windows)' unless H::WINDOWS
    user = Dir.glob(File.join(ENV.fetch('WINEPREFIX'), 'drive_c/users/*/AppData/Roaming')).reject { |d| d.include?('/Public/') }
    assert_equal 1, user.size, user.inspect
    saved = File.join(user.first, 'Star Catcher')
    FileUtils.rm_rf(saved)
    game = H.make_dir(GAME.merge('ruby/execute.rb' => %q(puts "appdata #{ENV['APPDATA']}") + "\n" + GAME['ruby/execute.rb']))
    runs = Array.new(2) { H.run_in(game) }
    runs.each { |r| assert_equal 0, r.status, r.to_s }
    appdata = runs[0].stdout[/^appdata (.*)$/, 1].to_s.tr('\\', '/')
    assert_match %r{\AC:/users/[^/]+/AppData/Roaming\z}, appdata
    assert runs[0].stdout.end_with?("folder #{appdata}/Star Catcher\nprevious none\n#{REFUSED}"), runs[0].to_s
    assert_includes runs[1].stdout, "previous ten\n"
    assert_equal 'ten', File.read(File.join(saved, 'scores.txt'))
  ensure
    FileUtils.rm_rf(saved) if saved
  end
end
