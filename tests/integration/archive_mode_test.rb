# Games shipped as an archive in "main_logo.png" (made here by the test itself, and by
# nimbrel-pack), and the ways a carrier can be broken.
require 'harness'

class ArchiveModeTest < Minitest::Test
  H = Harness
  INIT_ERROR = "Exception during initializiation. Check init.rb for errors.\n"
  START_ERROR = "Error starting Nimbrel.\n"

  def run_archive(table, files: {}, **options)
    dir = H.make_dir(files)
    H.write_carrier(dir, table)
    H.run_in(dir, **options)
  end

  def test_archive_scripts_run_without_init_rb_or_directory_line
    table = {
      'ruby/load.rb' => H::SCRIPT_CLASSES + "puts 'archive load'\n",
      'ruby/execute.rb' => "puts DEBUG_MODE.inspect, $code_hash.size, $serialized_hash.inspect, NB::LIB_DIR == Dir.pwd\n"
    }
    r = run_archive(table, files: { 'init.rb' => "puts 'init ran'\n", 'ruby/load.rb' => "puts 'file load'\n" })
    assert_equal 0, r.status, r.to_s
    assert_equal "Detecting native resolution as: 1280x1024\narchive load\n" \
                 "Nimbrel loaded, starting game code.\nfalse\n2\nnil\ntrue\n", r.stdout
  end

  def test_require_rules
    execute = <<~'RUBY'
      puts require('lib/once')          # evaluated: prints "once"
      puts require('lib/once.rb')       # already loaded
      puts require('lib/bare')          # stored without .rb: exact path only
      begin require('lib/bare.rb'); rescue LoadError; puts 'bare.rb missing'; end
      puts require('from_disk')         # not in the archive: the load path (NB::LIB_DIR)
      puts $".include?('lib/once.rb')
      begin raise 'x'; rescue; puts $!.backtrace.first; end
      require 'lib/raises'
    RUBY
    table = {
      'ruby/load.rb' => H::SCRIPT_CLASSES, 'ruby/execute.rb' => execute,
      'lib/once.rb' => "puts 'once'\n", 'lib/bare' => "puts 'bare'\n",
      'lib/raises.rb' => "\n\nraise 'from archive'\n"
    }
    r = run_archive(table, files: { 'from_disk.rb' => "puts 'disk'\n" })
    assert_equal 1, r.status
    assert_equal "once\ntrue\ntrue\nbare\ntrue\nbare.rb missing\ndisk\ntrue\ntrue\n" \
                 "ruby/execute.rb:7:in `hash_require'\n",
                 r.stdout.lines.drop(2).join
    # The archive key is the file name the interpreter shows for archive scripts.
    assert_includes r.errors, "from archive\nlib/raises.rb:3:in `hash_require'\n"
  end

  # require_relative, and requires of paths made from __dir__ or __FILE__, find archive scripts
  # in a packed game as they find files in development; what the archive lacks still comes
  # from the files beside it.
  def test_relative_requires_run_the_same_packed_as_in_development
    execute = <<~'RUBY'
      require_relative 'lib/a'
      require_relative 'lib/a.rb'                        # already loaded
      require File.expand_path('lib/b', __dir__)
      require File.expand_path('../lib/c', __FILE__)
      require File.dirname(__FILE__) + '/lib/deep/../g'
      require File.join(__dir__, 'lib', 'deep', 'd')
      require './ruby/lib/f'
      require_relative '../extra/disk'                   # not in the archive
      begin
        require_relative 'lib/missing'
      rescue LoadError => e
        puts e.message
      end
    RUBY
    game = H.make_dir(H.game(execute).merge(
      'ruby/lib/a.rb' => "puts 'a'\n", 'ruby/lib/b.rb' => "puts 'b'\n", 'ruby/lib/c.rb' => "puts 'c'\n",
      'ruby/lib/deep/d.rb' => "puts 'd'\nrequire_relative '../a'\nrequire_relative 'e'\n",
      'ruby/lib/deep/e.rb' => "puts 'e'\n", 'ruby/lib/f.rb' => "puts 'f'\n", 'ruby/lib/g.rb' => "puts 'g'\n"
    ))
    shipped = H.pack(game)
    [game, shipped].each { |dir| H.write_files(dir, 'extra/disk.rb' => "puts 'disk'\n") }
    outputs = [game, shipped].map do |dir|
      r = H.run_in(dir)
      assert_equal 0, r.status, r.to_s
      r.stdout.lines.drop_while { |line| !line.start_with?('Nimbrel loaded') }.join.gsub(File.realpath(dir), 'GAME')
    end
    assert_equal "Nimbrel loaded, starting game code.\na\nb\nc\ng\nd\ne\nf\ndisk\n" \
                 "cannot load such file -- GAME/ruby/lib/missing\n", outputs[0]
    assert_equal outputs[0], outputs[1]
  end

  def test_payload_of_whole_blocks
    pad = 0
    pad += 1 until Marshal.dump(table = { 'ruby/load.rb' => H::SCRIPT_CLASSES, 'ruby/execute.rb' => "puts 'whole'\n#" + 'x' * pad }).size % 1024 == 0 && pad > 2000
    r = run_archive(table)
    assert_equal 0, Marshal.dump(table).size % 1024
    assert_equal 0, r.status, r.to_s
    assert_equal "whole\n", r.stdout.lines.last
  end

  def test_broken_carriers
    good = Marshal.dump({ 'ruby/load.rb' => H::SCRIPT_CLASSES, 'ruby/execute.rb' => "puts 'ok'\n" })
    logo = "\x89PNG\r\n\x1a\n".b
    cases = [
      ['truncated payload', ->(dir) { H.write_carrier(dir, good[0, good.size / 2]) }, INIT_ERROR, /marshal data too short/],
      ['ends inside the key block', lambda { |dir|
        File.binwrite(File.join(dir, 'main_logo.png'), logo.ljust(H.key_offset, "\0") + 'k' * 100)
      }, INIT_ERROR, /marshal data too short/],
      ['shorter than the key offset', ->(dir) { File.binwrite(File.join(dir, 'main_logo.png'), logo) }, INIT_ERROR,
       /marshal data too short/],
      ['wrong key', lambda { |dir|
        H.write_carrier(dir, good)
        bytes = File.binread(File.join(dir, 'main_logo.png'))
        bytes.setbyte(H.key_offset, bytes.getbyte(H.key_offset) ^ 0xFF)
        File.binwrite(File.join(dir, 'main_logo.png'), bytes)
      }, INIT_ERROR, /incompatible marshal file format/],
      ['payload not a Hash', ->(dir) { H.write_carrier(dir, Marshal.dump(['ruby/load.rb'])) }, START_ERROR,
       /undefined method `key\?'/],
      # The loader used to size the payload of a directory at about 8 EiB.
      ['a directory', ->(dir) { Dir.mkdir(File.join(dir, 'main_logo.png')) }, INIT_ERROR,
       /\Amain_logo.png is not a regular file$/],
      # The game would have run from the files beside the carrier (here a ruby/load.rb).
      ['no ruby/load.rb', ->(dir) { H.write_carrier(dir, { 'ruby/load' => H::SCRIPT_CLASSES, 'ruby/execute.rb' => "puts 'never'\n" }) },
       INIT_ERROR, /\Amain_logo.png: the archive holds no ruby\/load.rb$/],
      ['a source not a String', ->(dir) { H.write_carrier(dir, { 'ruby/load.rb' => H::SCRIPT_CLASSES, 'lib/x.rb' => 42 }) },
       INIT_ERROR, /\Amain_logo.png: the archive entry "lib\/x.rb" is not a String \(Integer\)$/],
    ]
    cases.each do |name, make, header, message|
      dir = H.make_dir('init.rb' => "puts 'never'\n", 'ruby/load.rb' => "puts 'never'\n", 'ruby/execute.rb' => "puts 'never'\n")
      make.call(dir)
      r = H.run_in(dir)
      assert_equal 1, r.status, "#{name}\n#{r}"
      assert r.errors.start_with?(header), "#{name}\n#{r}"
      assert_match message, r.errors.lines[1], "#{name}\n#{r}"
      refute_includes r.stdout, 'never', name
    end
  end
end
