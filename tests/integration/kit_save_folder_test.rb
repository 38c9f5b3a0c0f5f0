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
    printf("mode %o\n", File.stat(folder).mode & 0o777)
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
end
