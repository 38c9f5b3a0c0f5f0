# nimbrel-pack --web: a game with its own data files and a part of Ruby's library plays from
# the folder and from the zip's files alike, without the leftovers and earlier downloads of its
# folder; the library holds what the game loads and no more; an output that is not a download
# is left alone.
require 'web_harness'

class WebPackTest < Minitest::Test
  GAME = {
    'ruby/execute.rb' => <<~'RUBY',
      require 'set'
      require_relative 'helper'
      NB.open_screen(64, 64)
      puts File.read('data/levels/one.txt').strip
      puts Set[3, 1, 3].sort.inspect
      puts helper_says
      puts File.exist?('ruby/helper.rb') ? 'scripts on disk' : 'scripts packed'
      puts Dir.glob('**/*').reject { |f| f.match?(%r{\Alib(/|\z)}) }.sort.inspect
      NB.exit
    RUBY
    'ruby/helper.rb' => "def helper_says = 'helped'\n",
    'data/levels/one.txt' => "level one\n",
    'data/levels/one.txt~' => "an editor's backup\n",
    'tools/build_levels.rb' => "require 'csv'\n"
  }.freeze

  def test_a_game_with_its_own_data_plays_from_the_folder_and_the_zip
    game = Harness.make_dir(Harness.game(nil).merge(GAME))
    # An earlier download in the game folder stays out of the new one, as the backup does.
    earlier, = WebHarness.pack(game)
    FileUtils.mv([earlier, "#{earlier}.zip"], game)
    folder, out = WebHarness.pack(game, name: 'my game')
    assert_includes out.lines.map(&:strip), 'left out data/levels/one.txt~ (an editor\'s or a patch\'s leftover)'
    assert_includes out.lines.map(&:strip), 'left out game (an earlier download)'
    assert_match(/Packed 4 scripts/, out)
    assert File.file?("#{folder}.zip")
    listed = IO.popen(['unzip', '-Z1', "#{folder}.zip"], &:read).lines(chomp: true).sort
    assert_equal %w[game.data game.json index.html nimbrel.js nimbrel.wasm], listed, 'the page at the top of the zip'
    # The page is named after the game's folder, as the other targets' engines are.
    assert_equal "<title>#{File.basename(game)}</title>", File.read(File.join(folder, 'index.html'))[%r{<title>.*</title>}]

    table = JSON.parse(File.read(File.join(folder, 'game.json')))
    names = table['files'].map { |f| f['filename'] }
    assert_includes names, '/game/data/levels/one.txt'
    assert_includes names, '/game/main_logo.png'
    assert_empty names.grep(/\.rb\z/).reject { |n| n.start_with?('/game/lib/ruby/') }, 'scripts travel in main_logo.png'
    library = names.grep(%r{\A/game/lib/ruby/}).map { |n| n.delete_prefix('/game/lib/ruby/') }
    assert_includes library, 'set.rb'
    refute_includes library, 'csv.rb', 'only a tool the game never loads requires it'
    data = File.binread(File.join(folder, 'game.data'))
    assert_equal table['remote_package_size'], data.bytesize
    one = table['files'].find { |f| f['filename'] == '/game/data/levels/one.txt' }
    assert_equal "level one\n", data[one['start']...one['end']]

    unzipped = Harness.make_dir
    system('unzip', '-q', "#{folder}.zip", '-d', unzipped, exception: true)
    [folder, unzipped].each do |dir|
      result = WebHarness.play(dir, 'steps' => WebHarness.start_and_finish)
      assert_nil result['failed'], WebHarness.describe(result)
      assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
      assert_equal ['level one', '[1, 3]', 'helped', 'scripts packed',
                    '["data", "data/levels", "data/levels/one.txt", "main_logo.png", "nimbrel", "ruby", "tools"]'],
                   result['page']['output'].last(5)
    end
  end

  def test_an_output_that_is_no_web_download_is_left_alone
    game = Harness.make_dir(Harness.game("NB.exit\n"))
    taken = Harness.make_dir('notes.txt' => 'mine')
    text, status = Open3.capture2e({ 'NIMBREL_WEB_BUILD' => WebHarness::WEB_BUILD }, Harness::PACK, '--web', game, '-o', taken)
    refute status.success?
    assert_match(/exists and is not a download made by nimbrel-pack/, text)
    assert_equal ['notes.txt'], Dir.children(taken)

    # An earlier web download is replaced whole.
    folder, = WebHarness.pack(game)
    File.write(File.join(folder, 'stale.txt'), 'old')
    text, status = Open3.capture2e({ 'NIMBREL_WEB_BUILD' => WebHarness::WEB_BUILD }, Harness::PACK, '--web', game, '-o', folder)
    assert status.success?, text
    refute File.exist?(File.join(folder, 'stale.txt'))
  end
end
