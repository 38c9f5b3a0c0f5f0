# Particles: 1,000 and 10,000 live particles moved, aged and drawn each frame by
# Nimbrel::Particles (bench/particles_bench.cpp), against LÖVE 11's ParticleSystem with the same
# settings (bench/love_particles), in alternating runs: with Mesa's no-op driver (GALLIUM_NOOP=1:
# the drawing is dropped, everything the program and OpenGL's front end do is kept, as on a fast
# graphics card), then with the software renderer. CPU milliseconds per frame of the whole
# process; the update alone beside it.
require 'bench_support'

build = ARGV.fetch(0)
COUNTS = [1000, 10_000].freeze
LOVE = ENV.fetch('PATH', '').split(':').map { |dir| File.join(dir, 'love') }.find { |path| File.executable?(path) }
LOVE_GAME = File.expand_path('love_particles', __dir__)

def median(values) = values && Bench.median(values)
def ms_text(ms) = ms ? format('%6.2f', ms) : '     -'
def ratio(a, b) = a && b ? format('%5.2fx', a / b) : '    -'

def alternate(build, runs, counts, env)
  kit = {}
  love = {}
  runs.times do
    Bench.merge_rounds(kit, Bench.helper_rounds(build, 'particles_bench', 2, *counts, env: env))
    Bench.merge_rounds(love, Bench.rounds_of([env, LOVE, LOVE_GAME, '2', *counts.map(&:to_s)], 'love')) if LOVE
  end
  [kit, love]
end

[['GALLIUM_NOOP=1', { 'GALLIUM_NOOP' => '1' }, COUNTS], ['the software renderer (Mesa llvmpipe)', {}, [10_000]]].each do |label, env, counts|
  kit, love = alternate(build, 3, counts, env)
  puts "Particles with #{label} (CPU ms per frame, medians of #{kit["particles_#{counts.last}"].size} interleaved rounds; " \
       "#{LOVE ? 'LÖVE 11 alternating' : 'LÖVE not installed'})"
  puts '  particles alive | Nimbrel::Particles  update alone | LÖVE ParticleSystem  update alone | kit/LÖVE'
  counts.each do |n|
    k = median(kit["particles_#{n}"])
    l = median(love["love_particles_#{n}"])
    printf("  %6d / %-6d |   %s ms        %s ms  |   %s ms          %s ms   |  %s\n", median(kit["particles_alive_#{n}"]), n,
           ms_text(k), ms_text(median(kit["particles_update_#{n}"])), ms_text(l), ms_text(median(love["love_particles_update_#{n}"])),
           ratio(k, l))
  end
  puts '  target at 10,000: kit/LÖVE <= 1'
end
