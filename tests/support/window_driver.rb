# Real X input for engine tests: a private Xvfb display per test process (so that windows of
# tests running at the same time can't take the pointer or the keyboard), the engine's window
# found by its process id, xdotool input, and marker files the test games write.
require 'open3'
require 'timeout'

module WindowDriver
  module_function

  # The display name of this process's own X server, started on first use. It must not reset
  # when its last client leaves: an engine connecting during a reset would find no display.
  def display
    @display ||= begin
      reader, writer = IO.pipe
      pid = Process.spawn('Xvfb', '-displayfd', writer.fileno.to_s, '-screen', '0', '1280x1024x24',
                          '-nolisten', 'tcp', '-noreset', writer.fileno => writer, err: File::NULL)
      writer.close
      number = Timeout.timeout(30) { reader.gets }
      raise 'Xvfb did not start' unless number
      Minitest.after_run { Process.kill('TERM', pid) rescue nil; Process.wait(pid) rescue nil }
      ":#{number.strip}"
    end
  end

  # Environment for Harness.run_in / run_game: the engine on the private display.
  def env
    { 'DISPLAY' => display }
  end

  def xdotool(*args)
    out, status = Open3.capture2e({ 'DISPLAY' => display }, 'xdotool', *args.map(&:to_s))
    raise "xdotool #{args.join(' ')} failed: #{out}" unless status.success?
    out
  end

  # Sends one xdotool step to a running engine (+running+: the Harness::Running a run's block
  # gets) and waits until the engine has printed a line matching +expect+, so the next step
  # reaches it only after this one has: under load, and under Wine (which merges pointer moves
  # that arrive together), steps sent back to back may be merged or lost.
  def input(running, *args, expect:, timeout: 30)
    before = running.stdout.size
    xdotool(*args)
    running.wait_for_output(expect, after: before, timeout: timeout)
  end

  # The key a game's wait_for_keys waits for ("c"), which tests leave out of what they check.
  PROBE_KEY = 99

  # Presses the probe key until the game's wait_for_keys says keys reach +window+: a key sent
  # before that may be lost (under Wine, until it has made the window its foreground one).
  def until_keys_arrive(running, window, timeout: 30)
    before = running.stdout.size
    # With no window manager, X gives keys to the window under the pointer.
    xdotool('mousemove', '--window', window, 1, 1)
    deadline = Process.clock_gettime(Process::CLOCK_MONOTONIC) + timeout
    loop do
      xdotool('key', 'c')
      begin
        return running.wait_for_output("keys arrive\n", after: before, timeout: 1)
      rescue RuntimeError
        raise if Process.clock_gettime(Process::CLOCK_MONOTONIC) > deadline
      end
    end
  end

  # The top-level window of the engine process +pid+ (waits for it to appear).
  def window_of(pid, timeout: 30)
    # Wine keeps hidden windows of its own for the process: only a shown one is the game's.
    shown = Harness::WINDOWS ? ['--onlyvisible'] : []
    out, status = Open3.capture2({ 'DISPLAY' => display }, 'timeout', timeout.to_s,
                                 'xdotool', 'search', '--sync', *shown, '--pid', pid.to_s)
    raise "no window of process #{pid}" unless status.success? && !out.empty?
    window = out.split.first
    # Wine takes keys only in a window that has the input focus, which no window manager gives
    # here.
    xdotool('windowfocus', '--sync', window) if Harness::WINDOWS
    window
  end

  # Asks the engine +pid+ to close its window, as a window manager's close button does: SDL on
  # Linux takes a TERM signal for that; under Wine the window gets the window manager's close
  # message, which Wine hands the program as Windows' close request.
  def close_window(pid)
    return Process.kill('TERM', pid) unless Harness::WINDOWS
    out, status = Open3.capture2e({ 'DISPLAY' => display }, close_tool, window_of(pid))
    raise "close_window failed: #{out}" unless status.success?
  end

  # tests/support/close_window.c, built on first use.
  def close_tool
    @close_tool ||= begin
      dir = Dir.mktmpdir('nimbrel-close-')
      Minitest.after_run { FileUtils.rm_rf(dir) }
      tool = File.join(dir, 'close_window')
      out, status = Open3.capture2e('cc', '-o', tool, File.join(__dir__, 'close_window.c'), '-lX11')
      raise "cannot build close_window: #{out}" unless status.success?
      tool
    end
  end

  def window_name(window)
    xdotool('getwindowname', window).chomp
  end

  # Waits until the game has written the marker file +name+ in its directory.
  def wait_for(dir, name, timeout: 30)
    path = File.join(dir, name)
    deadline = Time.now + timeout
    sleep 0.02 until File.exist?(path) || Time.now > deadline
    raise "the game never wrote #{name}" unless File.exist?(path)
  end

  def mark(dir, name)
    File.write(File.join(dir, name), '')
  end

  # Script text for test games: marker files, and records printed one per line.
  GAME_HELPERS = <<~'RUBY'
    def mark(name) = File.write(name, '')
    def wait_for(name, limit = 30)
      deadline = Time.now + limit
      sleep 0.02 until File.exist?(name) || Time.now > deadline
    end
    def show(record) = puts("EVENT #{record.class.name.split('::').last} #{record.to_a.inspect}")
    # Pumps until the release of the test's probe key (PROBE_KEY) arrives, then says so: keys sent
    # after that reach the window (Wine hands them over only once it has made the window its
    # foreground one, some time after the focus is given).
    def wait_for_keys(limit = 30)
      deadline = Time.now + limit
      until Time.now > deadline
        released = false
        NB::Event.each { |r| released = true if r.is_a?(NB::Event::KeyboardEvent) && !r.pressed && r.key == 99 }
        return puts('keys arrive') if released
        sleep 0.01
      end
    end
    def escape?(record) = record.is_a?(NB::Event::KeyboardEvent) && record.pressed && record.key == 27
    # Prints every record until Escape is pressed (or the time runs out).
    def pump_until_escape(limit = 30)
      deadline = Time.now + limit
      until Time.now > deadline
        NB::Event.each { |record| escape?(record) ? (return) : show(record) }
        sleep 0.01
      end
    end
  RUBY

  # The records a game printed with +show+, as [kind, members] pairs.
  def records(stdout)
    stdout.lines.grep(/\AEVENT /).map do |line|
      kind, members = line.chomp.delete_prefix('EVENT ').split(' ', 2)
      [kind, eval(members)]
    end
  end
end
