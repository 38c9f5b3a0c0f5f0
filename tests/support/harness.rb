# Shared helpers for engine tests: each test writes a small game directory (or packs one
# with nimbrel-pack) and runs the real nimbrel binary in it.
require 'minitest/autorun'
require 'fileutils'
require 'open3'
require 'timeout'
require 'tmpdir'

module Harness
  BIN = ENV.fetch('NIMBREL_BIN')
  PACK = ENV.fetch('NIMBREL_PACK')
  SOURCE_DIR = ENV.fetch('NIMBREL_SOURCE_DIR')
  TESTDATA = ENV.fetch('NIMBREL_TESTDATA', File.join(SOURCE_DIR, 'tests', 'data'))

  # The Windows engine under Wine (tools/run-windows-tests.sh points NIMBREL_BIN at nimbrel.exe):
  # each run gets a folder of its own holding links to the engine, its DLLs, Ruby's library and
  # the kit, since SDL's WinMain writes "stdout.txt" and "stderr.txt" beside the executable.
  WINDOWS = BIN.end_with?('.exe')
  # The Linux engine of the same checkout, which Windows tests compare against.
  LINUX_BIN = ENV.fetch('NIMBREL_LINUX_BIN', WINDOWS ? nil : BIN)

  # Script classes the engine instantiates; "ruby/load.rb" of most test games holds them.
  SCRIPT_CLASSES = File.read(File.join(__dir__, 'script_classes.rb'))

  # A game whose load.rb defines the script classes and whose execute.rb is the given text.
  def self.game(execute, load_extra: '', files: {})
    { 'ruby/load.rb' => SCRIPT_CLASSES + load_extra, 'ruby/execute.rb' => execute }.merge(files)
  end

  Result = Struct.new(:stdout, :stderr, :status, :dir) do
    # Standard error without OpenAL Soft's own diagnostics (such as its note at exit that a
    # device was left open when the game did not call NB.exit).
    def errors
      stderr.lines.reject { |line| line.start_with?('AL lib:', 'ALSA lib') }.join
    end

    def to_s
      "status #{status}\n--- stdout\n#{stdout}\n--- stderr\n#{stderr}"
    end
  end

  # For test classes: runs minitest classes inside the engine and asserts that all passed:
  # exactly +runs+ tests (a misnamed test method is not run) and no skips but the +skips+ a
  # test declares with its reason.
  module InEngine
    def assert_in_engine_tests_pass(test_source, runs:, skips: {}, files: {}, load_extra: '', **run_options)
      r = Harness.run_game(Harness.in_engine_tests(test_source, files: files, load_extra: load_extra), **run_options)
      assert_equal 0, r.status, r.to_s
      summary = r.stdout[/^(\d+) runs, \d+ assertions, 0 failures, 0 errors, (\d+) skips$/]
      assert summary, r.to_s
      assert_equal [runs, skips.size], [$1.to_i, $2.to_i], "runs and skips expected: #{r}"
      skips.each_value { |reason| assert_includes r.stdout, reason, 'skipped for another reason' }
      r
    end
  end

  SANITIZER_REPORT = /ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer/
  # LeakSanitizer's own thread that stops the others to scan them sometimes crashes on a busy
  # machine (it then checked nothing and the process ends with status 1).
  LEAK_CHECK_NOT_DONE = /Tracer caught signal \d+.*\n.*LeakSanitizer has encountered a fatal error/
  LEAK_CHECK_TRIES = 3

  module_function

  def write_files(dir, files)
    files.each do |path, text|
      full = File.join(dir, path)
      FileUtils.mkdir_p(File.dirname(full))
      File.binwrite(full, text)
    end
    dir
  end

  def make_dir(files = {})
    dir = Dir.mktmpdir('nimbrel-test-')
    Minitest.after_run { FileUtils.rm_rf(dir) } unless ENV['NIMBREL_KEEP_TEST_DIRS']
    write_files(dir, files)
  end

  def engine_env(env, windows = WINDOWS)
    # The kit's error screen waits for the player: tests that want it turn it on.
    env = { 'SDL_VIDEODRIVER' => 'x11', 'ALSOFT_DRIVERS' => 'null', 'NIMBREL_ERROR_SCREEN' => '0' }.merge(env)
    return env unless windows
    # SDL on Windows draws through its own default driver; Wine reaches the X server.
    env['SDL_VIDEODRIVER'] = nil if env['SDL_VIDEODRIVER'] == 'x11'
    env['ALSOFT_CONF'] = native_path(env['ALSOFT_CONF']) if env['ALSOFT_CONF']&.start_with?('/')
    { 'WINEDEBUG' => '-all', 'NIMBREL_UNDER_WINE' => '1' }.merge(env)
  end

  # A path as the engine names it: under Wine the build machine's root is drive Z:.
  def native_path(path)
    WINDOWS ? "Z:#{path.tr('/', '\\')}" : path
  end

  # The engine's output as the Linux engine writes it: Windows' text files end their lines
  # with CR LF, and paths under Wine start with the drive Z: where Linux has the root.
  def from_windows(text)
    text.b.gsub("\r\n", "\n").gsub(%r{(?<![\w:])Z:(?=/)}, '')
  end

  # A folder of links to the Windows engine and what it needs beside it.
  def windows_engine_dir(bin = BIN)
    dir = Dir.mktmpdir('nimbrel-exe-')
    Minitest.after_run { FileUtils.rm_rf(dir) } unless ENV['NIMBREL_KEEP_TEST_DIRS']
    engine_dir = File.dirname(bin)
    Dir.glob(File.join(engine_dir, '*.{exe,dll}')).each { |file| File.symlink(file, File.join(dir, File.basename(file))) }
    FileUtils.mkdir_p(File.join(dir, 'lib'))
    File.symlink(File.join(engine_dir, 'lib', 'ruby'), File.join(dir, 'lib', 'ruby'))
    %w[nimbrel.rb nimbrel].each do |name|
      File.symlink(File.join(SOURCE_DIR, 'lib', name), File.join(dir, 'lib', name))
    end
    dir
  end

  # What a running engine has printed so far (a block given to run_in gets one beside the process
  # id), so that a test can wait for the engine to have seen what it sent before it sends more.
  # The engine's standard output is unbuffered; under Wine it goes to stdout.txt beside it.
  class Running
    def initialize(pipe_text, file)
      @pipe_text = pipe_text
      @file = file
    end

    def stdout
      return @pipe_text.call unless @file
      File.exist?(@file) ? Harness.from_windows(File.binread(@file)) : ''
    end

    # Waits until what the engine printed from offset +after+ on matches +pattern+ (a Regexp, or
    # a String it must hold).
    def wait_for_output(pattern, after: 0, timeout: 30)
      pattern = Regexp.new(Regexp.escape(pattern)) if pattern.is_a?(String)
      deadline = Process.clock_gettime(Process::CLOCK_MONOTONIC) + timeout
      until (stdout[after..] || '').match?(pattern)
        if Process.clock_gettime(Process::CLOCK_MONOTONIC) > deadline
          raise "the engine did not print #{pattern.inspect} within #{timeout} s; it printed:\n#{stdout}"
        end
        sleep 0.02
      end
    end
  end

  # Runs nimbrel in +dir+ and waits for it. A block, if given, gets the process id and a Running
  # while the engine runs (to drive it with xdotool or signals). +command+ starts the engine
  # another way (a download's own engine, a wrapper).
  def run_in(dir, **options, &block)
    LEAK_CHECK_TRIES.times do |try|
      result = run_once(dir, **options, &block)
      return result unless result.stderr =~ LEAK_CHECK_NOT_DONE && try < LEAK_CHECK_TRIES - 1
      warn "LeakSanitizer's tracer crashed in #{dir}; running the game again"
      sleep 3 * (try + 1)  # the crashes come in bursts while the machine is busy
    end
  end

  def run_once(dir, args: [], env: {}, timeout: 60, stdin: nil, bin: BIN, command: nil)
    windows = command.nil? && bin.end_with?('.exe')
    command ||= [bin]
    out_r, out_w = IO.pipe
    err_r, err_w = IO.pipe
    if windows
      exe_dir = windows_engine_dir(bin)
      command = ['wine', File.join(exe_dir, File.basename(bin))]
    end
    pid = Process.spawn(engine_env(env, windows), *command, *args, chdir: dir, out: out_w, err: err_w,
                        in: stdin || File::NULL, pgroup: true)
    out_w.close
    err_w.close
    out_text = +''
    out_lock = Mutex.new
    out_reader = Thread.new do
      loop { chunk = out_r.readpartial(65_536); out_lock.synchronize { out_text << chunk } }
    rescue EOFError
      out_lock.synchronize { out_text.dup }
    end
    readers = [out_reader, Thread.new { err_r.read }]
    running = Running.new(-> { out_lock.synchronize { out_text.dup } },
                          windows ? File.join(exe_dir, 'stdout.txt') : nil)
    begin
      yield pid, running if block_given?
      status = nil
      Timeout.timeout(timeout) { status = Process.wait2(pid)[1] }
    rescue Timeout::Error
      Process.kill('KILL', -pid) rescue nil
      Process.wait(pid) rescue nil
      raise "nimbrel did not end within #{timeout} s in #{dir}:\n#{readers[0].value}\n#{readers[1].value}"
    ensure
      if status.nil?
        Process.kill('KILL', -pid) rescue nil
        Process.wait(pid) rescue nil
      end
    end
    stdout, stderr = readers.map(&:value)
    if windows
      # The pipes held Wine's own messages; the engine's are in the files beside it.
      stdout, stderr = %w[stdout.txt stderr.txt].map do |name|
        path = File.join(exe_dir, name)
        File.exist?(path) ? from_windows(File.binread(path)) : ''
      end
    end
    result = Result.new(stdout, stderr, status.exitstatus || 128 + status.termsig.to_i, dir)
    raise "sanitizer report:\n#{result}" if result.stderr =~ SANITIZER_REPORT
    result
  end

  def run_game(files, **options, &block)
    run_in(make_dir(files), **options, &block)
  end

  # Script text that lets a test game require minitest: the Windows engine has no gems, so it
  # borrows this machine's (plain Ruby).
  def minitest_on_load_path
    return '' unless WINDOWS
    lib = File.join(Gem.loaded_specs.fetch('minitest').full_gem_path, 'lib')
    "$LOAD_PATH.unshift(#{native_path(lib).inspect})\n"
  end

  # A game whose execute.rb runs the given minitest test classes inside the engine and
  # raises (exit status 1) when any of them fails.
  def in_engine_tests(test_source, load_extra: '', files: {})
    execute = <<~RUBY
      #{minitest_on_load_path}require 'minitest'
      #{test_source}
      passed = Minitest.run(['--seed', '1', '--verbose'])
      raise 'in-engine tests failed' unless passed
    RUBY
    Harness.game(execute, load_extra: load_extra, files: files)
  end

  # The carrier offset, read from the one place the engine and the packer share.
  def key_offset
    File.read(File.join(SOURCE_DIR, 'src/base/archive.h'))[/KEY_OFFSET = (\d+);/, 1].to_i
  end

  # Writes a carrier the way the format describes it, independently of nimbrel-pack, so that
  # tests can store any table (or any bytes) as the payload.
  def write_carrier(dir, payload, key: Random.new(7).bytes(1024), logo: "\x89PNG\r\n\x1a\n".b)
    payload = Marshal.dump(payload) unless payload.is_a?(String)
    scrambled = payload.b.bytes.each_with_index.map { |byte, j| byte ^ key.getbyte(j % 1024) }.pack('C*')
    File.binwrite(File.join(dir, 'main_logo.png'), logo.ljust(key_offset, "\0") + key + scrambled)
    dir
  end

  # The unscrambled payload of the carrier file +path+.
  def carrier_payload(path)
    bytes = File.binread(path)
    key = bytes[key_offset, 1024]
    bytes[key_offset + 1024..].bytes.each_with_index.map { |b, j| b ^ key.getbyte(j % 1024) }.pack('C*')
  end

  # Packs +game_dir+ into a fresh directory that holds only "main_logo.png"; returns it.
  def pack(game_dir, *pack_args)
    dir = make_dir
    out, status = Open3.capture2e(PACK, game_dir, '-o', File.join(dir, 'main_logo.png'), *pack_args)
    raise "nimbrel-pack failed:\n#{out}" unless status.success?
    dir
  end
end
