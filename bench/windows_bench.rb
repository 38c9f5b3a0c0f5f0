# The Windows engine (make windows) under Wine, in a Wine prefix of this run's own: its start-up
# to the first frame and exit against the Linux engine's on the same game, the GL binding's call
# cost under Wine, and the size of a Windows player's download, plain and compressed.
require 'bench_support'
require 'open3'

build = Bench.build_dir
source = File.expand_path('..', __dir__)
windows = File.expand_path(ENV.fetch('NIMBREL_WINDOWS_BUILD', File.join(source, 'build-windows')))
exe = File.join(windows, 'nimbrel.exe')
runs = Integer(ENV.fetch('BENCH_RUNS', 9))
if ENV['NIMBREL_BENCH_WINDOWS'] == 'failed'
  puts 'Windows engine: not measured: make windows failed (its messages are above)'
  exit
end
unless File.file?(exe)
  puts "Windows engine: not built (make windows), no figures"
  exit
end

def folder_bytes(dir)
  Dir.glob('**/*', base: dir).sum { |f| File.file?(File.join(dir, f)) ? File.size(File.join(dir, f)) : 0 }
end

def mb(bytes)
  format('%.2f MB', bytes / 1_000_000.0)
end

# What a run that failed left to say: Wine's own messages, and the engine's stdout.txt and
# stderr.txt, which the Windows engine writes beside itself.
def failure(command, status, output, beside)
  said = [output, *%w[stdout.txt stderr.txt].map { |f| File.read(File.join(beside, f)) rescue '' }]
  said = said.join.strip
  "#{command.join(' ')} ended with #{status.exitstatus || status}#{said.empty? ? ', printing nothing' : ":\n#{said}"}"
end

# Standard error goes to a file: a Wine server the command starts would hold a pipe open.
def time_to_exit(env, command, chdir:, beside: chdir)
  err = File.join(Dir.tmpdir, "nimbrel-bench-#{Process.pid}.err")
  start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
  pid = Process.spawn(env, *command, chdir: chdir, out: File::NULL, err: [err, 'w'])
  Process.wait(pid)
  elapsed = Process.clock_gettime(Process::CLOCK_MONOTONIC) - start
  raise failure(command, $?, File.read(err), beside) unless $?.success?
  elapsed
ensure
  File.delete(err) if err && File.exist?(err)
end

Dir.mktmpdir('nimbrel-bench-windows-') do |root|
  prefix = File.join(root, 'wine')
  # No Mono, Gecko or menu builder (it writes menu entries into ~/.config and ~/.local); the Wine
  # server's socket folder in this run's folder, not left in /tmp.
  wine_tmp = FileUtils.mkdir_p(File.join(root, 'tmp')).first
  wine = Bench.env.merge('WINEPREFIX' => prefix, 'WINEDEBUG' => '-all', 'TMPDIR' => wine_tmp,
                         'WINEDLLOVERRIDES' => 'mscoree=;mshtml=;winemenubuilder.exe=d')
  # SDL on Windows draws through its own default driver: the x11 one set for Linux would leave it
  # no video device (nil takes the variable out of the engine's environment).
  wine['SDL_VIDEODRIVER'] = nil
  readme = File.read(File.join(source, 'README.md'))
  hello = Bench.write_files(File.join(root, 'hello'), readme.scan(/```ruby\n# hello\/(\S+)\n(.*?)```/m).to_h)
  # The download's size needs no Wine.
  { 'example game' => File.join(source, 'examples'), 'shortest game' => hello }.each do |label, game|
    Bench.part("Windows download size: #{label}") do
      out = File.join(root, "#{File.basename(game)}-windows")
      log, status = Open3.capture2e(wine, File.join(build, 'nimbrel-pack'), '--windows', game, '-o', out)
      raise "nimbrel-pack --windows ended with #{status.exitstatus}:\n#{log}" unless status.success?
      folder = folder_bytes(out)
      zip = File.size("#{out}.zip")
      printf("%-58s %10s / %10s = %5.2fx (compressed / folder)\n", "Windows download size: #{label}", mb(zip),
             mb(folder), zip.fdiv(folder))
    end
  end

  ready = Bench.part('Wine (the figures under it)') do
    log, status = Open3.capture2e(wine, 'wine', 'wineboot', '--init')
    raise "wine wineboot --init ended with #{status.exitstatus}:\n#{log}" unless status.success?
    true
  end
  next unless ready
  # One Wine server for every run, as on a player's machine where Windows is already running.
  server = Process.spawn(wine, 'wineserver', '-f', '-p', out: File::NULL, err: File::NULL)
  begin

    # The shortest game quitting after its first frame, in development on both engines.
    quit = "Hello.prepend(Module.new { def draw(alpha) = (super; quit) })\n"
    game = Bench.write_files(File.join(root, 'first-frame'),
                             'ruby/load.rb' => File.read(File.join(hello, 'ruby/load.rb')),
                             'ruby/execute.rb' => File.read(File.join(hello, 'ruby/execute.rb'))
                                                      .sub(/^Hello\.new/) { quit + 'Hello.new' })
    label = 'start-up to first frame and exit: Windows under Wine vs Linux'
    Bench.part(label) do
      under_wine, linux = Bench.compare(runs, -> { time_to_exit(wine, ['wine', exe], chdir: game, beside: windows) },
                                        -> { time_to_exit(Bench.env, [File.join(build, 'nimbrel')], chdir: game) })
      Bench.report(label, under_wine, linux, 'report')
    end

    helper = File.join(windows, 'gl_bench.exe')
    Bench.part('GL.Vertex2f binding share vs C, under Wine') do
      raise 'gl_bench.exe not built' unless File.file?(helper)
      # SDL's WinMain gives it too its stdout.txt beside it.
      log, status = Open3.capture2e(wine, 'wine', helper)
      out = File.read(File.join(windows, 'stdout.txt')) rescue ''
      raise "gl_bench.exe ended with #{status.exitstatus}:\n#{log}#{out}" unless status.success?
      rounds = out.lines.to_h { |line| label, *values = line.split; [label, values.map { |v| Float(v) }] }
      raise "gl_bench.exe printed no rounds:\n#{out}" unless rounds['script_vertex2f'] && rounds['c_vertex2f']
      share = Bench.median(rounds['script_vertex2f'].zip(rounds['script_noop2']).map { |s, n| s - n })
      direct = Bench.median(rounds['c_vertex2f'])
      printf("%-58s %8.1f ns / %8.1f ns = %5.2fx (target <= 1.5)\n", 'GL.Vertex2f binding share vs C, under Wine',
             share, direct, share / direct)
    end
  ensure
    system(wine, 'wineserver', '-k', out: File::NULL, err: File::NULL)
    Process.wait(server) rescue nil
  end
end
