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
       /undefined method `key\?'/]
    ]
    cases.each do |name, make, header, message|
      dir = H.make_dir('init.rb' => "puts 'never'\n")
      make.call(dir)
      r = H.run_in(dir)
      assert_equal 1, r.status, "#{name}\n#{r}"
      assert r.errors.start_with?(header), "#{name}\n#{r}"
      assert_match message, r.errors.lines[1], "#{name}\n#{r}"
      refute_includes r.stdout, 'never', name
    end
  end
end
