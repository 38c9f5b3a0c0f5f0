# Shared helpers for the benchmark scripts: every figure is a ratio of two things measured in
# the same run, on the same machine.
require 'fileutils'
require 'tmpdir'

module Bench
  # The record classes every game's "ruby/load.rb" defines (shared with the test games).
  LOAD_RB = File.read(File.expand_path('../tests/support/script_classes.rb', __dir__))

  module_function

  def build_dir
    File.expand_path(ARGV[0] || 'build')
  end

  def env
    { 'SDL_VIDEODRIVER' => 'x11', 'ALSOFT_DRIVERS' => 'null' }
  end

  def median(values)
    sorted = values.sort
    sorted[sorted.size / 2]
  end

  # Seconds from spawning +command+ until it writes the line "ready" on standard output.
  def time_to_ready(command, chdir: Dir.pwd)
    reader, writer = IO.pipe
    start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    pid = Process.spawn(env, *command, chdir: chdir, out: writer, err: File::NULL)
    writer.close
    while (line = reader.gets)
      break if line == "ready\n"
    end
    elapsed = Process.clock_gettime(Process::CLOCK_MONOTONIC) - start
    raise "#{command.inspect} never got ready" unless line
    reader.read
    Process.wait(pid)
    elapsed
  ensure
    reader&.close
  end

  # Alternates the two measurements so that drift in the machine's load affects both alike.
  def compare(runs, first, second)
    a = []
    b = []
    runs.times do
      a << first.call
      b << second.call
    end
    [median(a), median(b)]
  end

  # Runs the helper executable bench/NAME of the build with +args+ and the variables +env+ added
  # to the environment; its lines are "measurement v1 v2 ...", one value a round. Returns
  # { measurement => [values] }.
  def helper_rounds(build, name, *args, env: {})
    rounds_of([env, File.join(build, 'bench', name), *args.map(&:to_s)], name)
  end

  # The lines "measurement v1 v2 ..." that +command+ (an Array for Process.spawn) prints, as
  # { measurement => [values] }; other lines are ignored.
  def rounds_of(command, name)
    out = IO.popen(command, &:read)
    raise "#{name} failed:\n#{out}" unless $?.success?
    out.lines.filter_map do |line|
      label, *values = line.split
      next if values.empty? || !values.all? { |v| v.match?(/\A-?[\d.]+\z/) }
      [label, values.map { |v| Float(v) }]
    end.to_h
  end

  # Appends the values of +more+ to those of +rounds+, measurement by measurement.
  def merge_rounds(rounds, more)
    more.each { |label, values| (rounds[label] ||= []).concat(values) }
    rounds
  end

  # Runs one part of a benchmark. A part that cannot run (a helper that fails, a program that is
  # missing or ends badly) prints why, in place of its figures, and the benchmark goes on with the
  # next part. Returns the block's value, or nil.
  def part(label)
    yield
  rescue StandardError => e
    reason = e.message.strip
    reason = "#{e.class}" if reason.empty?
    puts "#{label}: not measured: #{reason.lines.first(12).join.rstrip.gsub("\n", "\n    ")}"
    $stdout.flush
    nil
  end

  def report(label, numerator, denominator, target)
    printf("%-58s %8.1f ms / %8.1f ms = %5.2fx (target %s)\n", label, numerator * 1000, denominator * 1000,
           numerator / denominator, target)
  end

  def write_files(dir, files)
    files.each do |path, text|
      full = File.join(dir, path)
      FileUtils.mkdir_p(File.dirname(full))
      File.write(full, text)
    end
    dir
  end
end
