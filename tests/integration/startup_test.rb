# Start-up sequence, development and archive modes, and the ways start-up can fail.
require 'harness'

class StartupTest < Minitest::Test
  H = Harness
  NATIVE_LINE = "Detecting native resolution as: 1280x1024\n"
  LOADED_LINE = "Nimbrel loaded, starting game code.\n"
  INIT_ERROR = "Exception during initializiation. Check init.rb for errors.\n"
  START_ERROR = "Error starting Nimbrel.\n"

  def plain_game(execute = "puts 'game'\n")
    H.game(execute, load_extra: "puts 'load'\n")
  end

  # The engine's lines and the scripts' lines arrive through a pipe in the order made.
  def test_development_mode_output_order_and_status
    r = H.run_game(plain_game("puts 'game'\n$stdout.print 'a'\nputs 'b'\n"))
    assert_equal 0, r.status, r.to_s
    assert_equal "Starting Nimbrel in #{File.realpath(r.dir)}\n#{NATIVE_LINE}load\n#{LOADED_LINE}game\nab\n",
                 r.stdout
    assert_equal '', r.errors
  end

  def test_init_rb_runs_first_with_an_empty_nb_module
    init = <<~'RUBY'
      puts "init: NB=#{defined?(NB).inspect} methods=#{NB.methods(false).inspect}"
      puts "init: " + [defined?(GL), defined?(AL), 1.0.respond_to?(:rad2deg), defined?(DEBUG_MODE)].inspect
    RUBY
    r = H.run_game(plain_game.merge('init.rb' => init))
    assert_equal 0, r.status, r.to_s
    lines = r.stdout.lines
    assert_match(/\AStarting Nimbrel in /, lines[0])
    assert_equal "init: NB=\"constant\" methods=[]\n", lines[1]
    assert_equal "init: [nil, nil, false, nil]\n", lines[2]
    assert_equal NATIVE_LINE, lines[3]
  end

  def test_lib_dir_defaults_to_the_working_directory
    r = H.run_game(plain_game("puts NB::LIB_DIR, $:.last, $0\n"))
    dir = File.realpath(r.dir)
    assert_equal "#{dir}\n#{dir}\nNimbrel\n", r.stdout.lines.last(3).join
  end

  def test_lib_dir_set_by_init_rb_is_kept_and_searched
    files = {
      'init.rb' => "module NB; LIB_DIR = File.expand_path('game'); end\n",
      'game/ruby/load.rb' => H::SCRIPT_CLASSES + "puts 'load from lib dir'\n",
      'game/ruby/execute.rb' => "puts NB::LIB_DIR.end_with?('/game'), $:.last == NB::LIB_DIR\n"
    }
    r = H.run_game(files)
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "load from lib dir\n#{LOADED_LINE}true\ntrue\n"
  end

  def test_argv_holds_the_command_line_words
    [[[], '[]'], [['one', 'two words', ''], '["one", "two words", ""]']].each do |args, expected|
      r = H.run_game(plain_game("p ARGV\n"), args: args)
      assert_equal "#{expected}\n", r.stdout.lines.last, args.inspect
    end
  end

  # Ruby's JIT runs unless the player (NIMBREL_YJIT) or the game (a "no-yjit" file in its
  # folder) turns it off; the player's word wins. Ruby 3.1 has no JIT for Windows: there the
  # switch changes nothing.
  def test_the_jit_switch
    [
      [{}, {}, true],
      [{ 'NIMBREL_YJIT' => '0' }, {}, false],
      [{}, { 'no-yjit' => '' }, false],
      [{ 'NIMBREL_YJIT' => '1' }, { 'no-yjit' => '' }, true],
    ].each do |env, files, enabled|
      r = H.run_game(plain_game("p defined?(RubyVM::YJIT) && RubyVM::YJIT.enabled?\n").merge(files),
                     env: { 'NIMBREL_YJIT' => nil }.merge(env))
      enabled = nil if H::WINDOWS
      assert_equal "#{enabled.inspect}\n", r.stdout.lines.last, [env, files, r.to_s].inspect
    end
  end

  # In development RubyGems loads on first use: by a require the load path cannot satisfy, by
  # Kernel#gem or by the constant Gem; error messages keep did_you_mean's suggestions. A
  # RUBYOPT loads gems at once (it may require one).
  def test_gems_load_on_first_use_in_development
    skip 'a Windows engine carries its own Ruby and has no gems' if H::WINDOWS
    script = <<~'RUBY'
      puts "before: #{$LOADED_FEATURES.any? { |f| f.end_with?('/rubygems.rb') }}"
      begin
        undefined_nimbrel_name
      rescue NameError => e
        puts "suggests: #{e.message.include?('Did you mean?') || e.respond_to?(:corrections)}"
      end
      case ARGV[0]
      when 'require' then require 'minitest'
      when 'gem' then gem 'minitest'
      when 'constant' then Gem::Version
      end
      puts "after #{ARGV[0]}: #{defined?(Gem::Requirement).inspect} #{$LOADED_FEATURES.any? { |f| f.end_with?('/rubygems.rb') }}"
      begin
        require 'no_such_library_anywhere'
      rescue LoadError => e
        puts "missing: #{e.path}"
      end
    RUBY
    [[{}, 'require', 'before: false'], [{}, 'gem', 'before: false'], [{}, 'constant', 'before: false'],
     [{ 'RUBYOPT' => '-W0' }, 'require', 'before: true']].each do |env, use, before|
      r = H.run_game(plain_game(script), args: [use], env: env)
      assert_equal 0, r.status, r.to_s
      assert_includes r.stdout, "#{before}\nsuggests: true\nafter #{use}: \"constant\" true\n" \
                                "missing: no_such_library_anywhere\n", [env, use].inspect
    end
  end

  def test_no_audio_device_starts_silently
    r = H.run_game(plain_game, env: { 'ALSOFT_DRIVERS' => 'nosuch' })
    assert_equal 0, r.status, r.to_s
    assert_equal "#{NATIVE_LINE}load\n#{LOADED_LINE}game\n", r.stdout.lines.drop(1).join
    assert_equal '', r.errors
  end

  def test_sdl_failure_ends_at_once
    r = H.run_game(plain_game, env: { 'SDL_VIDEODRIVER' => 'nosuch' })
    assert_equal 1, r.status
    assert_equal '', r.stdout
    assert_equal "Couldn't initialize SDL: No available video device\n", r.errors
  end

  # [name, files, expected first stderr line, expected exception text, stdout must not hold]
  FAILURES = [
    ['exception in init.rb', { 'init.rb' => "raise 'bad init'\n" }, INIT_ERROR, "bad init\ninit.rb:1:in `<top (required)>'\n"],
    ['missing ruby/load.rb', { 'ruby/load.rb' => nil }, START_ERROR, "cannot load such file -- ruby/load.rb\n"],
    ['load.rb raises', { 'ruby/load.rb' => "raise ArgumentError, 'in load'\n" }, START_ERROR, "in load\n"],
    ['game raises', { 'ruby/execute.rb' => "def deep = raise(IndexError, 'oops')\ndeep\n" }, START_ERROR,
     "oops\nruby/execute.rb:1:in `deep'\n"]
  ].freeze

  def test_failures_are_reported_with_status_one
    FAILURES.each do |name, overrides, header, text|
      files = plain_game.merge(overrides).compact
      r = H.run_game(files)
      assert_equal 1, r.status, "#{name}\n#{r}"
      assert r.errors.start_with?(header + text.lines.first), "#{name}\n#{r}"
      text.lines.drop(1).each { |line| assert_includes r.errors, line.sub('ruby/', "#{File.realpath(r.dir)}/ruby/"), name }
      next if text.lines.size < 2
      assert_match(/\.rb>?:\d+:in /, r.errors.lines[2], "#{name}: backtrace follows the message\n#{r}")
    end
  end

  # An exit the scripts ask for ends the game with its status, after the ensure clauses and
  # at_exit blocks, and is not reported as a failure.
  EXITS = [
    # [where, script, status, standard error]
    ['ruby/execute.rb', 'exit', 0, ''],
    ['ruby/execute.rb', 'exit 3', 3, ''],
    ['ruby/execute.rb', 'exit false', 1, ''],
    ['ruby/execute.rb', "abort 'gave up'", 1, "gave up\n"],
    ['ruby/load.rb', H::SCRIPT_CLASSES + 'exit 4', 4, ''],
    ['init.rb', 'exit 5', 5, '']
  ].freeze

  def test_exit_ends_with_its_status_after_the_clean_up
    EXITS.each do |where, script, status, errors|
      body = "at_exit { puts 'at_exit ran' }\nbegin\n#{script}\nensure\nputs 'ensure ran'\nend\nputs 'not reached'\n"
      r = H.run_game(plain_game.merge(where => body))
      assert_equal status, r.status, "#{where}: #{script}\n#{r}"
      assert_equal errors, r.errors, "#{where}: #{script}"
      assert r.stdout.end_with?("ensure ran\nat_exit ran\n"), "#{where}: #{script}\n#{r}"
    end
  end

  # Ruby 1.8 searched the working directory: with NB::LIB_DIR pointing elsewhere, the game's
  # own ruby/load.rb and ruby/execute.rb beside init.rb are still found, and a later chdir does
  # not move where scripts come from.
  def test_the_working_directory_stays_on_the_load_path
    files = plain_game(<<~'RUBY').merge(
      dir = File.realpath('.')
      puts $:.last(2) == [dir, NB::LIB_DIR], $:.count(dir)
      Dir.chdir('/') { require 'helper' }
    RUBY
      'init.rb' => "module NB; LIB_DIR = File.expand_path('lib'); end\n",
      'lib/.keep' => '', 'helper.rb' => "puts 'helper from the game'\n"
    )
    r = H.run_game(files)
    assert_equal 0, r.status, r.to_s
    assert_equal "load\n#{LOADED_LINE}true\n1\nhelper from the game\n", r.stdout.lines.drop(2).join
    # Without init.rb the working directory is the library directory, last and once.
    r = H.run_game(plain_game("puts $:.last == Dir.pwd, $:.count(Dir.pwd)\n"))
    assert_equal "true\n1\n", r.stdout.lines.last(2).join
  end

  def test_a_failed_start_skips_the_loaded_line
    r = H.run_game(plain_game.merge('ruby/load.rb' => "raise 'x'\n"))
    refute_includes r.stdout, LOADED_LINE
  end
end
