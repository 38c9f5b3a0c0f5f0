# nimbrel-pack: a game directory in, a shipped "main_logo.png" out.
require 'harness'
require 'open3'

class PackTest < Minitest::Test
  H = Harness

  def pack(*args, chdir: H.make_dir)
    out, err, status = Open3.capture3(H::PACK, *args, chdir: chdir)
    [out, err, status.exitstatus, chdir]
  end

  # The example game gives the same output shipped as in development, apart from the line
  # that names the working directory and the directory itself. Its scripts travel in the
  # carrier; its images and music ship beside it as files.
  def test_round_trip_of_the_example_game
    # A copy: the demo saves its screenshot in the game's folder.
    example = H.make_dir
    FileUtils.cp_r(Dir.glob(File.join(H::SOURCE_DIR, 'examples', '*')), example)
    FileUtils.rm_f(File.join(example, 'screenshot.png'))
    dev = H.run_in(example, env: { 'NIMBREL_EXAMPLE_DEMO' => '1' })
    shipped_dir = H.pack(example)
    assert_equal ['main_logo.png'], Dir.children(shipped_dir)
    FileUtils.cp_r(File.join(example, 'data'), shipped_dir)
    shipped = H.run_in(shipped_dir, env: { 'NIMBREL_EXAMPLE_DEMO' => '1' })
    assert_equal 0, dev.status, dev.to_s
    assert_equal 0, shipped.status, shipped.to_s
    normalise = ->(text, dir) { text.gsub(File.realpath(dir), 'GAME') }
    assert_equal normalise.(dev.stdout.lines.drop(1).join, example), normalise.(shipped.stdout, shipped_dir)
  end

  def test_table_holds_every_script_by_relative_path
    game = H.make_dir('ruby/load.rb' => 'L', 'ruby/execute.rb' => 'E', 'lib/deep/x.rb' => 'X',
                      'notes.txt' => 'not a script', 'init.rb' => 'I')
    out, err, status, dir = pack(game)
    assert_equal 0, status, err
    assert_match(/Packed 4 scripts/, out)
    bytes = File.binread(File.join(dir, 'main_logo.png'))
    key = bytes[H.key_offset, 1024]
    payload = bytes[H.key_offset + 1024..].bytes.each_with_index.map { |b, j| b ^ key.getbyte(j % 1024) }.pack('C*')
    table = Marshal.load(payload)
    assert_equal({ 'init.rb' => 'I', 'lib/deep/x.rb' => 'X', 'ruby/execute.rb' => 'E', 'ruby/load.rb' => 'L' }, table)
    assert_equal Encoding::UTF_8, table['init.rb'].encoding
  end

  def table_of(dir)
    bytes = File.binread(File.join(dir, 'main_logo.png'))
    key = bytes[H.key_offset, 1024]
    Marshal.load(bytes[H.key_offset + 1024..].bytes.each_with_index.map { |b, j| b ^ key.getbyte(j % 1024) }.pack('C*'))
  end

  # A game that requires the kit carries it under the keys require looks for.
  def test_games_that_require_the_kit_carry_it
    lib = File.join(H::SOURCE_DIR, 'lib')
    kit = (['nimbrel.rb'] + Dir.glob('nimbrel/**/*.rb', base: lib)).to_h { |rel| [rel, File.read(File.join(lib, rel))] }
    [
      ["require 'nimbrel'\n", kit.keys],
      ["require(\"nimbrel/sprite_batch\")\n", kit.keys],
      ["require_relative 'nimbrel_helpers'\n", []]
    ].each do |load_rb, kit_keys|
      _, err, status, dir = pack(H.make_dir('ruby/load.rb' => load_rb, 'ruby/execute.rb' => ''))
      assert_equal 0, status, err
      table = table_of(dir)
      assert_equal (['ruby/execute.rb', 'ruby/load.rb'] + kit_keys).sort, table.keys.sort, load_rb
      kit_keys.each { |rel| assert_equal kit[rel], table[rel], rel }
    end
  end

  # A game folder with a nimbrel.rb of its own gets the engine's kit from require 'nimbrel'
  # in development and shipped alike: the same output, status 0 both times.
  def test_a_games_own_nimbrel_rb_gives_way_to_the_kit_in_both_modes
    game = H.make_dir(H.game(<<~'RUBY', load_extra: "require 'nimbrel'\n").merge('nimbrel.rb' => "puts 'own copy'\n"))
      puts "kit: #{defined?(Nimbrel::SpriteBatch)}"
    RUBY
    dev = H.run_in(game)
    _, err, status, dir = pack(game)
    assert_equal 0, status, err
    assert_match(/the game's own nimbrel.rb is left out: require finds the engine's kit/, err)
    table = table_of(dir)
    assert_equal File.read(File.join(H::SOURCE_DIR, 'lib/nimbrel.rb')), table['nimbrel.rb']
    assert_includes table.keys, 'nimbrel/texture.rb'
    shipped = H.run_in(dir)
    [dev, shipped].each do |r|
      assert_equal 0, r.status, r.to_s
      assert_includes r.stdout, "kit: constant\n"
      refute_includes r.stdout, 'own copy'
    end
  end

  def test_carrier_is_still_a_png_and_keys_are_fresh
    game = H.make_dir('ruby/load.rb' => '', 'ruby/execute.rb' => '')
    logos = [nil, File.join(H::TESTDATA, 'png/suite/basn2c08.png')]
    keys = logos.map do |logo|
      _, err, status, dir = pack(game, *(logo ? ['--logo', logo] : []))
      assert_equal 0, status, err
      carrier = File.join(dir, 'main_logo.png')
      info, ok = Open3.capture2e('/usr/bin/identify-im6.q16', '-format', '%m %wx%h', carrier)
      assert ok.success?, info
      assert_equal(logo ? 'PNG 32x32' : 'PNG 96x32', info.lines.last.strip)
      File.binread(carrier)[H.key_offset, 1024]
    end
    refute_equal keys[0], keys[1]
  end

  def test_refusals_leave_no_file
    empty = H.make_dir('readme.txt' => 'no scripts')
    big_logo = File.join(H.make_dir, 'big.png')
    File.binwrite(big_logo, "\x89PNG\r\n\x1a\n".b + "\0" * H.key_offset)
    not_png = File.join(H.make_dir('logo.png' => 'GIF89a'), 'logo.png')
    game = H.make_dir('ruby/load.rb' => '')
    [
      [[empty], /no \.rb scripts under/],
      [['/nonexistent/game'], /cannot read game directory '\/nonexistent\/game'/],
      [[File.join(empty, 'readme.txt')], /cannot read game directory/],
      [[game, '--logo', big_logo], /must be at most #{H.key_offset} bytes/],
      [[game, '--logo', not_png], /is not a PNG image/],
      [[game, '--logo', '/nonexistent.png'], /cannot read logo/],
      [[game, '-o', '/nonexistent/dir/main_logo.png'], /cannot write/],
      [[], /usage: nimbrel-pack GAME_DIR/]
    ].each do |args, message|
      _, err, status, dir = pack(*args)
      # 2 for a wrong command line, 1 for what it cannot do; a sanitizer report (a leak on
      # the way out, say) would end it with another status.
      assert_equal args.empty? ? 2 : 1, status, "#{args.inspect}: #{err}"
      refute_match Harness::SANITIZER_REPORT, err, args.inspect
      assert_match message, err, args.inspect
      assert_empty Dir.children(dir), "#{args.inspect} left #{Dir.children(dir)}"
    end
  end
end
