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

def time_to_exit(env, command, chdir:)
  start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
  pid = Process.spawn(env, *command, chdir: chdir, out: File::NULL, err: File::NULL)
  Process.wait(pid)
  raise "#{command.inspect} failed" unless $?.success?
  Process.clock_gettime(Process::CLOCK_MONOTONIC) - start
end

Dir.mktmpdir('nimbrel-bench-windows-') do |root|
  prefix = File.join(root, 'wine')
  wine = Bench.env.merge('WINEPREFIX' => prefix, 'WINEDEBUG' => '-all', 'WINEDLLOVERRIDES' => 'mscoree=;mshtml=')
  wine.delete('SDL_VIDEODRIVER')
  system(wine, 'wine', 'wineboot', '--init', out: File::NULL, err: File::NULL, exception: true)
  # One Wine server for every run, as on a player's machine where Windows is already running.
  server = Process.spawn(wine, 'wineserver', '-f', '-p', out: File::NULL, err: File::NULL)
  begin
    readme = File.read(File.join(source, 'README.md'))
    hello = Bench.write_files(File.join(root, 'hello'), readme.scan(/```ruby\n# hello\/(\S+)\n(.*?)```/m).to_h)
    { 'example game' => File.join(source, 'examples'), 'shortest game' => hello }.each do |label, game|
      out = File.join(root, "#{File.basename(game)}-windows")
      system(wine, File.join(build, 'nimbrel-pack'), '--windows', game, '-o', out, out: File::NULL, exception: true)
      folder = folder_bytes(out)
      zip = File.size("#{out}.zip")
      printf("%-58s %10s / %10s = %5.2fx (compressed / folder)\n", "Windows download size: #{label}", mb(zip),
             mb(folder), zip.fdiv(folder))
    end

    # The shortest game quitting after its first frame, in development on both engines.
    quit = "Hello.prepend(Module.new { def draw(alpha) = (super; quit) })\n"
    game = Bench.write_files(File.join(root, 'first-frame'),
                             'ruby/load.rb' => File.read(File.join(hello, 'ruby/load.rb')),
                             'ruby/execute.rb' => File.read(File.join(hello, 'ruby/execute.rb'))
                                                      .sub(/^Hello\.new/) { quit + 'Hello.new' })
    under_wine, linux = Bench.compare(runs, -> { time_to_exit(wine, ['wine', exe], chdir: game) },
                                      -> { time_to_exit(Bench.env, [File.join(build, 'nimbrel')], chdir: game) })
    Bench.report('start-up to first frame and exit: Windows under Wine vs Linux', under_wine, linux, 'report')

    helper = File.join(windows, 'gl_bench.exe')
    if File.file?(helper)
      # SDL's WinMain gives it too its stdout.txt beside it.
      log, status = Open3.capture2e(wine, 'wine', helper)
      out = File.read(File.join(windows, 'stdout.txt')) rescue ''
      abort "gl_bench.exe failed:\n#{log}#{out}" unless status.success?
      rounds = out.lines.to_h { |line| label, *values = line.split; [label, values.map { |v| Float(v) }] }
      share = Bench.median(rounds['script_vertex2f'].zip(rounds['script_noop2']).map { |s, n| s - n })
      direct = Bench.median(rounds['c_vertex2f'])
      printf("%-58s %8.1f ns / %8.1f ns = %5.2fx (target <= 1.5)\n", 'GL.Vertex2f binding share vs C, under Wine',
             share, direct, share / direct)
    else
      puts 'GL call share under Wine: gl_bench.exe not built'
    end
  ensure
    system(wine, 'wineserver', '-k', out: File::NULL, err: File::NULL)
    Process.wait(server) rescue nil
  end
end
