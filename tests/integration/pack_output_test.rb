# nimbrel-pack --linux: the packer touches only what it made itself, ships only the game's own
# files, and says what it copied; an engine is a download only when the packer marked it so.
require 'harness'
require 'open3'
require 'window_driver'

class PackOutputTest < Minitest::Test
  H = Harness

  def pack(*args, chdir: H.make_dir)
    Open3.capture2e(H::PACK, '--linux', *args, chdir: chdir)
  end

  def new_game(files = {})
    game = File.join(H.make_dir, 'game')
    H.write_files(game, H.game("puts 'played'\n", files: files))
  end

  # A snapshot of a folder: every path under it with its bytes (links as their targets).
  def snapshot(dir)
    Dir.glob('**/*', File::FNM_DOTMATCH, base: dir).sort.to_h do |f|
      path = File.join(dir, f)
      [f, File.symlink?(path) ? "-> #{File.readlink(path)}" : (File.file?(path) ? File.binread(path) : :dir)]
    end
  end

  # What is not the packer's own stays as it was, and the packer says why it refuses.
  def test_refuses_to_replace_what_it_did_not_make
    game = new_game
    [
      ['a file where the archive goes', { 'out.tar.gz' => 'my own archive' }, 'out',
       /'.*out\.tar\.gz' exists and is not a download's archive made by nimbrel-pack/],
      ['a Ruby project shaped like a download', { 'out/lib/ruby/set.rb' => 'mine', 'out/main_logo.png' => 'art' },
       'out', /exists and is not a download made by nimbrel-pack/],
      ['a marked download with a forged archive beside it', {}, 'earlier',
       /'.*earlier\.tar\.gz' exists and is not a download's archive/]
    ].each do |what, files, out, message|
      root = H.make_dir(files)
      if out == 'earlier'
        made, status = pack(game, '-o', File.join(root, out))
        assert status.success?, made
        File.write(File.join(root, 'earlier.tar.gz'), 'replaced by the player')
      end
      before = snapshot(root)
      output, status = pack(game, '-o', File.join(root, out))
      refute status.success?, what
      assert_match message, output, what
      assert_equal before, snapshot(root), "#{what}: nothing changed"
    end
  end

  # The game folder inside the download it would replace, and the packer's working folder
  # beside OUT: neither is lost.
  def test_keeps_a_game_inside_the_download_and_folders_named_like_its_own
    root = H.make_dir
    out = File.join(root, 'out')
    made, status = pack(new_game, '-o', out)
    assert status.success?, made
    inner = File.join(out, 'src')
    H.write_files(inner, H.game("puts 'inner'\n"))
    output, status = pack(inner, '-o', out)
    refute status.success?
    assert_match(/the game folder '.*src' is inside the download/, output)
    assert File.file?(File.join(inner, 'ruby/execute.rb'))

    H.write_files(root, '.out.partial/notes.txt' => 'mine')
    made, status = pack(new_game, '-o', out)
    assert status.success?, made
    assert_equal 'mine', File.read(File.join(root, '.out.partial/notes.txt'))
    assert_equal %w[.out.partial out out.tar.gz], Dir.children(root).sort, 'no working folder left behind'
  end

  # A link that leads out of the game folder is refused before anything is written; links
  # within it ship what they name.
  def test_links_leaving_the_game_folder_are_refused
    secret = File.join(H.make_dir('credentials' => 'password'), 'credentials')
    [
      ['data/key.txt', secret, /'data\/key\.txt' is a link to '.*credentials', outside the game folder/],
      ['ruby/secret.rb', secret, /'ruby\/secret\.rb' is a link to '.*credentials', outside the game folder/],
      ['shared', File.dirname(secret), /'shared' is a link to '.*', outside the game folder/],
      ['data/gone.txt', '/nonexistent/file', /'data\/gone\.txt' is a link to nothing/]
    ].each do |link, target, message|
      game = new_game
      FileUtils.mkdir_p(File.dirname(File.join(game, link)))
      File.symlink(target, File.join(game, link))
      root = H.make_dir
      [[], ['--linux']].each do |mode|
        output, status = Open3.capture2e(H::PACK, *mode, game, '-o', File.join(root, 'out'))
        refute status.success?, "#{link} #{mode}"
        assert_match message, output, "#{link} #{mode}"
        assert_empty Dir.children(root), "#{link} #{mode}"
      end
    end

    game = new_game('data/level.txt' => 'level one')
    File.symlink('level.txt', File.join(game, 'data/same.txt'))
    out = File.join(H.make_dir, 'out')
    made, status = pack(game, '-o', out)
    assert status.success?, made
    assert_equal 'level one', File.read(File.join(out, 'data/same.txt'))
  end

  # Editors' and patches' leftovers and an earlier download in the game folder stay out of the
  # download (and its scripts out of the carrier); the packer lists what it copied and what it
  # left out.
  def test_ships_only_the_games_own_files_and_says_so
    game = new_game('data/level.txt' => 'level one', 'ruby/load.rb~' => 'old', 'ruby/execute.rb.orig' => 'old',
                    'ruby/x.rb.bak' => 'old', 'ruby/x.rb.rej' => 'old', 'notes.swp' => 'swap', '#draft.txt#' => 'autosave')
    FileUtils.mkdir_p(File.join(game, 'dist'))
    made, status = pack(game, '-o', File.join(game, 'dist/game'))
    assert status.success?, made
    out = File.join(H.make_dir, 'game')
    made, status = pack(game, '-o', out)
    assert status.success?, made

    shipped = Dir.glob('**/*', File::FNM_DOTMATCH, base: out).reject { |f| f.start_with?('lib/') || File.directory?(File.join(out, f)) }
    assert_equal %w[data/level.txt game main_logo.png], shipped.sort
    table = Marshal.load(H.carrier_payload(File.join(out, 'main_logo.png')))
    assert_equal %w[ruby/execute.rb ruby/load.rb], table.keys.sort

    lines = made.lines.map(&:strip)
    assert_includes lines, 'script  ruby/load.rb'
    assert_includes lines, 'file    data/level.txt'
    ['ruby/load.rb~', 'ruby/execute.rb.orig', 'ruby/x.rb.bak', 'ruby/x.rb.rej', 'notes.swp', '#draft.txt#'].each do |f|
      assert_includes lines, "left out #{f} (an editor's or a patch's leftover)"
    end
    assert_includes lines, 'left out dist/game (an earlier download)'
    assert_includes lines, "left out dist/game.tar.gz (an earlier download's archive)"
  end

  # An engine kept beside a folder lib/ruby (a home folder with ~/lib/ruby, an install prefix)
  # is no download: it runs the system's Ruby, gems and standard library included.
  def test_an_engine_beside_lib_ruby_is_no_download
    prefix = H.make_dir('lib/ruby/native/.keep' => '', 'main_logo.png' => 'art, not scripts')
    engine = File.join(prefix, 'nimbrel')
    FileUtils.cp(H::BIN, engine)
    game = H.make_dir(H.game(<<~'RUBY'))
      require 'set'
      puts "set #{Set[1, 1].size}, gems #{defined?(Gem) ? 'on' : 'off'}"
    RUBY
    r = H.run_in(game, bin: engine)
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "Starting Nimbrel in #{File.realpath(game)}"
    assert_includes r.stdout, "set 1, gems on\n"
  end

  # --name and --icon: the window's title (when the game names none) and icon, the desktop
  # entry beside the engine; without them the engine's own title, no icon, no entry.
  IDENTITY_GAME = H.game(WindowDriver::GAME_HELPERS + <<~'RUBY', load_extra: "require 'nimbrel'\n")
    if ARGV.first == 'kit'
      Class.new(Nimbrel::Game) do
        def setup = mark('ready')
        def update(dt) = (quit if File.exist?('done'))
      end.new(64, 64).run
    else
      NB.open_screen(64, 64, ARGV.first == 'own' ? { name: 'Own title' } : {})
      mark('ready')
      wait_for('done')
    end
  RUBY

  def window_identity(download, args)
    FileUtils.rm_f(%w[ready done].map { |f| File.join(download, f) })
    identity = nil
    r = H.run_in(H.make_dir, command: [File.join(download, 'hero')], args: args, env: WindowDriver.env) do |pid|
      WindowDriver.wait_for(download, 'ready')
      window = WindowDriver.window_of(pid)
      hints, = Open3.capture2e({ 'DISPLAY' => WindowDriver.display }, 'xprop', '-id', window, 'WM_HINTS')
      identity = [WindowDriver.window_name(window), hints.include?('bitmap id # to use for icon')]
      WindowDriver.mark(download, 'done')
    end
    assert_equal 0, r.status, r.to_s
    identity
  end

  def test_name_and_icon_of_a_download
    game = File.join(H.make_dir, 'hero')
    H.write_files(game, IDENTITY_GAME)
    icon = File.join(H.make_dir, 'icon.png')
    system('convert', '-size', '32x32', 'xc:#20a040', icon, exception: true)
    named = File.join(H.make_dir, 'named')
    made, status = pack(game, '-o', named, '--name', 'Star Catcher: "Deluxe"', '--icon', icon)
    assert status.success?, made
    plain = File.join(H.make_dir, 'plain')
    made, status = pack(game, '-o', plain)
    assert status.success?, made

    assert_equal ['Star Catcher: "Deluxe"', true], window_identity(named, [])
    assert_equal ['Own title', true], window_identity(named, ['own'])
    assert_equal ['Star Catcher: "Deluxe"', true], window_identity(named, ['kit'])
    assert_equal ['Nimbrel', false], window_identity(plain, [])
    assert_equal ['Nimbrel', false], window_identity(plain, ['kit'])
    entry = File.read(File.join(named, 'hero.desktop'))
    assert_includes entry.lines, "Name=Star Catcher: \"Deluxe\"\n"
    assert_includes entry.lines, %(Exec=sh -c 'cd "$(dirname "$1")" && exec ./"$2"' sh %k "hero"\n)
    refute File.exist?(File.join(plain, 'hero.desktop'))

    big = File.join(H.make_dir, 'big.png')
    system('convert', '-size', '1100x8', 'xc:red', big, exception: true)
    root = H.make_dir
    [
      [['--name', ''], /the game's name "" must be one line/],
      [['--name', "two\nlines"], /the game's name "two\\nlines" must be one line/],
      [['--name', 'x' * 101], /must be one line of 1 to 100 characters/],
      [['--icon', File.join(game, 'ruby/load.rb')], /the icon '.*load\.rb' is not a PNG image/],
      [['--icon', '/nonexistent.png'], /cannot read the icon '\/nonexistent\.png'/],
      [['--icon', big], /is 1100x8; it must be at most 1024x1024/]
    ].each do |args, message|
      output, status = pack(game, '-o', File.join(root, 'out'), *args)
      refute status.success?, args.inspect
      assert_match message, output, args.inspect
      assert_empty Dir.children(root), args.inspect
    end
    output, status = Open3.capture2e(H::PACK, game, '--name', 'Hero', chdir: root)
    assert_equal 2, status.exitstatus, 'a name is for a download only'
    assert_match(/usage: nimbrel-pack/, output)
  end
end
