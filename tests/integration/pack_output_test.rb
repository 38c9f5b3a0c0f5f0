# nimbrel-pack --linux and --web: the packer touches only what it made itself, ships only the
# game's own files, and says what it copied; an engine is a download only when the packer marked
# it so.
require 'harness'
require 'json'
require 'open3'
require 'window_driver'

class PackOutputTest < Minitest::Test
  H = Harness

  # The targets whose packing needs nothing beyond this machine, with their archive's suffix.
  # Packing for the browser needs `make web`'s files only to copy them: stand-ins do here (the
  # browser tests play real ones).
  TARGETS = { '--linux' => '.tar.gz', '--web' => '.zip' }.freeze
  WEB_BUILD = H.make_dir('nimbrel.js' => '// engine', 'nimbrel.wasm' => "\0asm", 'ruby-lib/.keep' => '',
                         'index.html' => "<html><title>Nimbrel</title></html>\n")

  def pack(*args, target: '--linux', chdir: H.make_dir)
    Open3.capture2e({ 'NIMBREL_WEB_BUILD' => WEB_BUILD }, H::PACK, target, *args, chdir: chdir)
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

  # The game's files a download holds, without the engine's part (lib/): a desktop download's
  # files, a web download's table.
  def shipped(target, out)
    if target == '--web'
      names = JSON.parse(File.read(File.join(out, 'game.json')))['files'].map { |f| f['filename'].delete_prefix('/game/') }
      names.reject { |f| f.start_with?('lib/') || f == 'nimbrel' }
    else
      Dir.glob('**/*', File::FNM_DOTMATCH, base: out).reject { |f| f.start_with?('lib/') || File.directory?(File.join(out, f)) }
    end
  end

  # What is not the packer's own stays as it was, and the packer says why it refuses: a file
  # where the archive goes, a folder shaped like the target's download (a Ruby project's
  # lib/ruby, a web project's page and table), a marked download with a forged archive.
  def test_refuses_to_replace_what_it_did_not_make
    game = new_game
    lookalikes = { '--linux' => { 'out/lib/ruby/set.rb' => 'mine', 'out/main_logo.png' => 'art' },
                   '--web' => { 'out/index.html' => 'my page', 'out/game.json' => '{"files": []}', 'out/game.data' => '' } }
    TARGETS.each do |target, suffix|
      [
        ['a file where the archive goes', { "out#{suffix}" => 'my own archive' }, 'out',
         /'.*out#{Regexp.escape(suffix)}' exists and is not a download's archive made by nimbrel-pack/],
        ['a project shaped like a download', lookalikes[target], 'out', /exists and is not a download made by nimbrel-pack/],
        ['a marked download with a forged archive beside it', {}, 'earlier',
         /'.*earlier#{Regexp.escape(suffix)}' exists and is not a download's archive/]
      ].each do |what, files, out, message|
        what = "#{target}: #{what}"
        root = H.make_dir(files)
        if out == 'earlier'
          made, status = pack(game, '-o', File.join(root, out), target: target)
          assert status.success?, made
          File.write(File.join(root, "earlier#{suffix}"), 'replaced by the player')
        end
        before = snapshot(root)
        output, status = pack(game, '-o', File.join(root, out), target: target)
        refute status.success?, what
        assert_match message, output, what
        assert_equal before, snapshot(root), "#{what}: nothing changed"
      end
    end
  end

  # The game folder inside the download it would replace, and the packer's working folder
  # beside OUT: neither is lost.
  def test_keeps_a_game_inside_the_download_and_folders_named_like_its_own
    TARGETS.each do |target, suffix|
      root = H.make_dir
      out = File.join(root, 'out')
      made, status = pack(new_game, '-o', out, target: target)
      assert status.success?, made
      inner = File.join(out, 'src')
      H.write_files(inner, H.game("puts 'inner'\n"))
      output, status = pack(inner, '-o', out, target: target)
      refute status.success?, target
      assert_match(/the game folder '.*src' is inside the download/, output)
      assert File.file?(File.join(inner, 'ruby/execute.rb')), target

      H.write_files(root, '.out.partial/notes.txt' => 'mine')
      made, status = pack(new_game, '-o', out, target: target)
      assert status.success?, made
      assert_equal 'mine', File.read(File.join(root, '.out.partial/notes.txt')), target
      assert_equal ['.out.partial', 'out', "out#{suffix}"], Dir.children(root).sort, "#{target}: no working folder left behind"
    end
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
      [[], *TARGETS.keys.map { |mode| [mode] }].each do |mode|
        output, status = Open3.capture2e({ 'NIMBREL_WEB_BUILD' => WEB_BUILD }, H::PACK, *mode, game, '-o', File.join(root, 'out'))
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
    TARGETS.each do |target, suffix|
      game = new_game('data/level.txt' => 'level one', 'ruby/load.rb~' => 'old', 'ruby/execute.rb.orig' => 'old',
                      'ruby/x.rb.bak' => 'old', 'ruby/x.rb.rej' => 'old', 'notes.swp' => 'swap', '#draft.txt#' => 'autosave')
      FileUtils.mkdir_p(File.join(game, 'dist'))
      made, status = pack(game, '-o', File.join(game, 'dist/game'), target: target)
      assert status.success?, made
      out = File.join(H.make_dir, 'game')
      made, status = pack(game, '-o', out, target: target)
      assert status.success?, made

      own = target == '--web' ? %w[data/level.txt main_logo.png] : %w[data/level.txt game main_logo.png]
      assert_equal own, shipped(target, out).sort, target
      carrier = target == '--web' ? extract_carrier(out) : File.join(out, 'main_logo.png')
      table = Marshal.load(H.carrier_payload(carrier))
      assert_equal %w[ruby/execute.rb ruby/load.rb], table.keys.sort, target

      lines = made.lines.map(&:strip)
      assert_includes lines, 'script  ruby/load.rb'
      assert_includes lines, 'file    data/level.txt'
      ['ruby/load.rb~', 'ruby/execute.rb.orig', 'ruby/x.rb.bak', 'ruby/x.rb.rej', 'notes.swp', '#draft.txt#'].each do |f|
        assert_includes lines, "left out #{f} (an editor's or a patch's leftover)", target
      end
      assert_includes lines, 'left out dist/game (an earlier download)', target
      assert_includes lines, "left out dist/game#{suffix} (an earlier download's archive)", target
    end
  end

  # The scripts' carrier out of a web download's data, as a file.
  def extract_carrier(out)
    entry = JSON.parse(File.read(File.join(out, 'game.json')))['files'].find { |f| f['filename'] == '/game/main_logo.png' }
    path = File.join(H.make_dir, 'main_logo.png')
    File.binwrite(path, File.binread(File.join(out, 'game.data'), entry['end'] - entry['start'], entry['start']))
    path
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
