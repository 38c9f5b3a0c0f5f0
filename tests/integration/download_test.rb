# nimbrel-pack --linux: a player's download, run as a player meets it, on a system where Ruby
# and the engine's libraries are absent (tools/run-as-player.sh hides them).
require 'harness'
require 'music_helpers'
require 'star_catcher_demo'
require 'own_folder_game'
require 'open3'

class DownloadTest < Minitest::Test
  H = Harness
  AS_PLAYER = File.join(H::SOURCE_DIR, 'tools/run-as-player.sh')
  EXAMPLE = File.join(H::SOURCE_DIR, 'examples')

  # A game of Ruby's standard library, with data files beside its scripts. It tells whether
  # anything planted in the player's Ruby set-up reached it.
  STDLIB_EXECUTE = <<~'RUBY'
    require 'set'
    require 'json'
    begin
      require 'planted'
      puts 'planted gem loaded'
    rescue LoadError
      puts 'no planted gem'
    end
    puts JSON.generate(Set[3, 1, 3].to_a.sort)
    puts "gems #{defined?(Gem) ? 'on' : 'off'}"
    puts "working in #{Dir.pwd}"
    puts "level: #{File.read('data/level.txt')}"
  RUBY
  STDLIB_GAME = H.game(STDLIB_EXECUTE, files: { 'data/level.txt' => 'level one', 'notes/readme.md' => 'notes',
                                                '.git/config' => 'hidden' })

  def pack_download(game_dir, out)
    output, status = Open3.capture2e(H::PACK, '--linux', game_dir, '-o', out)
    assert status.success?, output
    output
  end

  # Runs the download's engine through the player's environment, from another folder.
  def run_as_player(download, name, env: {}, **options)
    H.run_in(H.make_dir, command: [AS_PLAYER, download, File.join(download, name)], env: env, **options)
  end

  def stdlib_game_download(extra_files = {})
    game = File.join(H.make_dir, 'stdlib_game')
    H.write_files(game, STDLIB_GAME.merge(extra_files))
    out = File.join(H.make_dir, 'download')
    pack_download(game, out)
    [game, out]
  end

  # The example game's demo plays from its download as in development: same lines, the same
  # screenshot to the pixel, its music and pickups heard through the wave back-end, status 0.
  def test_example_demo_plays_for_a_player
    development = H.make_dir
    FileUtils.cp_r(Dir.glob(File.join(EXAMPLE, '*')), development)
    FileUtils.rm_f(File.join(development, 'screenshot.png'))
    dev = H.run_in(development, env: { 'NIMBREL_EXAMPLE_DEMO' => '1' })
    assert_equal 0, dev.status, dev.to_s

    download = File.join(H.make_dir, 'star-catcher')
    pack_download(EXAMPLE, download)
    FileUtils.rm_f(File.join(download, 'screenshot.png'))
    wav = File.join(H.make_dir, 'heard.wav')
    env = StarCatcherDemo.wave_env(File.dirname(wav), wav).merge('NIMBREL_EXAMPLE_DEMO' => '1')
    player = run_as_player(download, 'examples', env: env)
    assert_equal 0, player.status, player.to_s
    assert_equal '', player.errors
    assert_equal dev.stdout.lines.drop(1).join, player.stdout, 'the same lines, without the development line'

    shot = File.join(download, 'screenshot.png')
    assert File.file?(shot), 'the screenshot lands in the download folder'
    assert_equal StarCatcherDemo.rgb(File.join(development, 'screenshot.png')), StarCatcherDemo.rgb(shot)

    wave = MusicHelpers::Wave.read(wav)
    assert_operator wave.seconds(wave.sounding_range.size), :>, 5, 'the music plays throughout'
    caught = StarCatcherDemo.caught(player.stdout)
    assert_operator caught, :>=, 2, player.stdout
    assert_equal caught, StarCatcherDemo.pings(wave), 'one ping per star caught'
  end

  # Scripts that find their data by their own folder read the same files from the download as
  # in development: __dir__ and __FILE__ name the game folder's ruby/, which the download has.
  def test_scripts_find_data_by_their_own_folder_as_in_development
    game = File.join(H.make_dir, 'own_folder')
    H.write_files(game, H.game(OwnFolderGame::EXECUTE, files: OwnFolderGame::FILES))
    download = File.join(H.make_dir, 'download')
    pack_download(game, download)
    expected = OwnFolderGame::OUTPUT
    dev = H.run_in(game)
    assert_equal 0, dev.status, dev.to_s
    player = run_as_player(download, 'own_folder')
    assert_equal 0, player.status, player.to_s
    [dev, player].each { |r| assert r.stdout.end_with?("Nimbrel loaded, starting game code.\n#{expected}"), r.to_s }
  end

  # RUBYOPT, RUBYLIB and gems steer the engine in development (which shows that each plant
  # works) and do not reach the download, which uses its own standard library.
  def test_player_ruby_set_up_does_not_steer_the_download
    # A gem installed as RubyGems installs one: its files, and its record written by RubyGems'
    # own class (that of minitest's record) into the folder minitest's record came from.
    minitest = Gem.loaded_specs.fetch('minitest')
    record = minitest.class.new do |gem|
      gem.name = 'planted'
      gem.version = '1.0'
      gem.summary = 'planted'
      gem.authors = ['nobody']
      gem.files = ['lib/planted.rb']
    end
    records = File.basename(File.dirname(minitest.loaded_from))
    planted = H.make_dir('rubylib/set.rb' => "puts 'set.rb from RUBYLIB'\nclass Set; def self.[](*items) = items.uniq; end\n",
                         'steer.rb' => "puts 'steered by RUBYOPT'\n",
                         'gems/gems/planted-1.0/lib/planted.rb' => '',
                         "gems/#{records}/planted-1.0.gemspec" => record.to_ruby)
    env = { 'RUBYOPT' => "-r#{planted}/steer", 'RUBYLIB' => File.join(planted, 'rubylib'),
            'GEM_HOME' => File.join(planted, 'gems'), 'GEM_PATH' => File.join(planted, 'gems') }
    game, download = stdlib_game_download

    dev = H.run_in(game, env: env)
    assert_equal 0, dev.status, dev.to_s
    ['steered by RUBYOPT', 'set.rb from RUBYLIB', 'planted gem loaded', 'gems on'].each do |line|
      assert_includes dev.stdout.lines.map(&:chomp), line
    end

    player = run_as_player(download, 'stdlib_game', env: env)
    assert_equal 0, player.status, player.to_s
    assert_equal ['Detecting native resolution as: 1280x1024', 'Nimbrel loaded, starting game code.', 'no planted gem',
                  '[1,3]', 'gems off', "working in #{File.realpath(download)}", 'level: level one'],
                 player.stdout.lines.map(&:chomp)
    assert_equal '', player.errors
  end

  # The player's environment really lacks what the download brings: the system's Ruby and a
  # development engine cannot start there.
  def test_player_environment_hides_ruby_and_the_engine_libraries
    _, download = stdlib_game_download
    [
      [['ruby', '-e', 'puts 1'], //],
      [[H::BIN], /error while loading shared libraries/],
      [['sh', '-c', 'ls -A /usr/lib/ruby; test ! -s "$(readlink -f /usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0)"'], /\A\z/]
    ].each do |command, message|
      out, status = Open3.capture2e(AS_PLAYER, download, *command)
      if command.first == 'sh'
        assert status.success?, out
      else
        refute status.success?, "#{command.first} started: #{out}"
      end
      assert_match message, out
    end
  end

  # The folder and the archive hold the same files: the engine under the game's name, its
  # libraries, Ruby's library without the parts a game cannot use, the carrier and the game's
  # data files; nothing the player's system supplies.
  def test_download_contents
    game, download = stdlib_game_download('main_logo.png' => 'an old carrier')
    files = Dir.glob('**/*', File::FNM_DOTMATCH, base: download).reject { |f| File.directory?(File.join(download, f)) }
    listed, status = Open3.capture2('tar', '-tzf', "#{download}.tar.gz")
    assert status.success?
    archived = listed.lines.map(&:chomp).reject { |f| f.end_with?('/') }.map { |f| f.delete_prefix('download/') }
    assert_equal files.sort, archived.sort

    assert File.executable?(File.join(download, 'stdlib_game'))
    assert_equal ['data/level.txt', 'main_logo.png', 'notes/readme.md', 'stdlib_game'],
                 files.reject { |f| f.start_with?('lib/') }.sort
    refute_equal File.binread(File.join(game, 'main_logo.png')), File.binread(File.join(download, 'main_logo.png'))
    libraries = files.grep(%r{\Alib/[^/]+\z}).map { |f| File.basename(f) }
    %w[libruby-3.1.so.3.1 libSDL-1.2.so.0 libopenal.so.1 libpng16.so.16 libvorbisfile.so.3 libvorbis.so.0
       libogg.so.0 libGLU.so.1].each { |lib| assert_includes libraries, lib }
    system_libraries = /\A(libc|libm|libstdc\+\+|libgcc_s|libz|libGL|libOpenGL|libGLX|libX|libxcb|libasound|libpulse|libsndio)\b/
    assert_empty libraries.grep(system_libraries)
    %w[lib/ruby/set.rb lib/ruby/json.rb lib/ruby/native/json/ext/parser.so lib/ruby/native/enc/encdb.so
       lib/ruby/native/rbconfig.rb].each { |f| assert_includes files, f }
    assert_empty files.grep(%r{\Alib/ruby/(native/)?(rubygems|bundler|rdoc|irb|openssl)\b})
  end

  # The packer refuses what would lose files or mix a download with other things, and leaves
  # nothing behind; an earlier download at the same place is replaced.
  def test_refusals_and_replacing_an_earlier_download
    game = File.join(H.make_dir, 'game')
    H.write_files(game, H.game(''))
    root = H.make_dir('taken/keep.txt' => 'mine')
    clashing = File.join(H.make_dir, 'clash')
    H.write_files(clashing, H.game('', files: { 'lib/libruby-3.1.so.3.1' => 'not a library' }))
    named_after_itself = File.join(H.make_dir, 'hero')
    H.write_files(named_after_itself, H.game('', files: { 'hero' => 'a data file named like the game' }))
    [
      [[game, '-o', File.join(root, 'taken')], /exists and is not a download/],
      [[game, '-o', File.join(root, 'no/such/folder')], /cannot write .*no folder/],
      [[game, '-o', game], /inside itself/],
      [[clashing, '-o', File.join(root, 'out')], %r{'lib/libruby-3\.1\.so\.3\.1' is where the download keeps}],
      [[named_after_itself, '-o', File.join(root, 'out')], /'hero' is where the download keeps/]
    ].each do |args, message|
      out, status = Open3.capture2e(H::PACK, '--linux', *args)
      refute status.success?, args.inspect
      assert_match message, out, args.inspect
      assert_equal %w[taken], Dir.children(root), args.inspect
      assert_equal ['keep.txt'], Dir.children(File.join(root, 'taken'))
    end

    # Without -o, the download is named after the game and the target, in the working directory.
    made, status = Open3.capture2e(H::PACK, '--linux', game, chdir: root)
    assert status.success?, made
    out = File.join(root, 'game-linux')
    assert File.executable?(File.join(out, 'game'))
    File.write(File.join(out, 'stale.txt'), 'left by the player')
    pack_download(game, out)
    refute File.exist?(File.join(out, 'stale.txt'))
    assert_equal %w[game-linux game-linux.tar.gz taken], Dir.children(root).sort
  end
end
