# The bunnymark: n moving 8 x 8 sprites a frame, drawn by the kit's SpriteBatch (untinted, and
# each sprite with its own colour), by Texture#draw, and by C filling the same vertex arrays
# (the limit), with Mesa's no-op driver (GALLIUM_NOOP=1: the drawing is dropped, everything the
# program and OpenGL's front end do is kept, as on a fast graphics card); where a batch frame's
# time goes; the JIT's gain and memory; then the software renderer. When LÖVE 11 is installed,
# its bunnymark (bench/love_bunnymark) runs in the same rounds, alternating with the kit's.
require 'bench_support'

build = ARGV.fetch(0)
COUNTS = [1000, 10_000, 50_000].freeze
LOVE = ENV.fetch('PATH', '').split(':').map { |dir| File.join(dir, 'love') }.find { |path| File.executable?(path) }
LOVE_GAME = File.expand_path('love_bunnymark', __dir__)
NOOP = { 'GALLIUM_NOOP' => '1' }.freeze

def median(values) = values && Bench.median(values)

# Alternates runs of the kit's helper and LÖVE's bunnymark, two rounds each a run.
def alternate(build, runs, counts, env, scene: false, jit_off_runs: 0)
  kit = {}
  love = {}
  without_jit = {}
  extra = scene ? ['scene'] : []
  runs.times do |run|
    Bench.merge_rounds(kit, Bench.helper_rounds(build, 'kit_bench', 2, *counts, *extra, env: env))
    Bench.merge_rounds(love, Bench.rounds_of([env, LOVE, LOVE_GAME, '2', *counts.map(&:to_s), *extra], 'love')) if LOVE
    if run < jit_off_runs
      Bench.merge_rounds(without_jit, Bench.helper_rounds(build, 'kit_bench', 2, *counts, env: env.merge('NIMBREL_YJIT' => '0')))
    end
  end
  [kit, love, without_jit]
end

def fps(ms) = ms ? format('%6.0f', 1000 / ms) : '     -'
def ms_text(ms) = ms ? format('%7.2f', ms) : '      -'
def ratio(a, b) = a && b ? format('%5.2fx', a / b) : '    -'

kit, love, without_jit = alternate(build, 3, COUNTS, NOOP, jit_off_runs: 2)
puts "Bunnymark with GALLIUM_NOOP=1 (CPU ms per frame and the fps they allow, medians of #{kit['batch_1000'].size} " \
     "interleaved rounds; #{LOVE ? 'LÖVE 11 alternating' : 'LÖVE not installed'})"
puts '   sprites |       C  C tinted |   batch  tinted  Texture#draw | LÖVE draw  tinted | batch/LÖVE  tinted/LÖVE  draw/LÖVE'
COUNTS.each do |n|
  m = %w[c c_tinted batch tinted texture].to_h { |name| [name, median(kit["#{name}_#{n}"])] }
  ld = median(love["love_draw_#{n}"])
  lt = median(love["love_tinted_#{n}"])
  printf("  %7d  | %s %s  | %s %s %s      | %s  %s  |   %s       %s      %s\n", n, ms_text(m['c']), ms_text(m['c_tinted']),
         ms_text(m['batch']), ms_text(m['tinted']), ms_text(m['texture']), ms_text(ld), ms_text(lt),
         ratio(m['batch'], ld), ratio(m['tinted'], lt), ratio(m['texture'], ld))
  printf("      fps  | %s   %s    | %s  %s   %s       |   %s   %s  |\n", fps(m['c']), fps(m['c_tinted']), fps(m['batch']),
         fps(m['tinted']), fps(m['texture']), fps(ld), fps(lt))
end
puts '  targets at 10,000: batch/LÖVE <= 1.5, draw/LÖVE <= 3'

puts 'Script cost per sprite (us: the frame minus the C frame, divided by the sprites) and where a batch frame goes'
puts '   sprites |  batch  tinted  Texture#draw |  moving  adding  tinted adding  drawing and presenting'
COUNTS.each do |n|
  m = %w[c c_tinted batch tinted texture move add tinted_add].to_h { |name| [name, median(kit["#{name}_#{n}"])] }
  per = ->(ms) { format('%6.3f', ms * 1000 / n) }
  printf("  %7d  | %s  %s  %s       | %s  %s  %s         %s\n", n, per.(m['batch'] - m['c']), per.(m['tinted'] - m['c_tinted']),
         per.(m['texture'] - m['c']), per.(m['move']), per.(m['add'] - m['move']), per.(m['tinted_add'] - m['move']),
         per.(m['batch'] - m['add']))
end

n = 10_000
on = median(kit["batch_#{n}"])
off = median(without_jit["batch_#{n}"])
printf("YJIT (on unless NIMBREL_YJIT=0): 10,000-sprite batch frame %.2f ms with it, %.2f ms without (%.2fx faster); " \
       "moving %.2f ms against %.2f ms\n", on, off, off / on, median(kit["move_#{n}"]), median(without_jit["move_#{n}"]))
printf("  peak memory of the whole run %.1f MB with it, %.1f MB without (+%.1f MB); its machine code %.0f KB\n",
       median(kit['peak_rss_mb']), median(without_jit['peak_rss_mb']),
       median(kit['peak_rss_mb']) - median(without_jit['peak_rss_mb']), median(kit['jit_code_kb']))

kit, love, = alternate(build, 2, [n], {}, scene: true)
puts "Software renderer (Mesa llvmpipe; CPU ms of all threads), medians of #{kit["batch_#{n}"].size} interleaved rounds"
printf("  10,000 sprites: batch %.2f ms, tinted %.2f ms, Texture#draw %.2f ms; LÖVE %s ms, tinted %s ms; " \
       "batch/LÖVE %s, tinted/LÖVE %s (target <= 1)\n",
       median(kit["batch_#{n}"]), median(kit["tinted_#{n}"]), median(kit["texture_#{n}"]), ms_text(median(love["love_draw_#{n}"])).strip,
       ms_text(median(love["love_tinted_#{n}"])).strip, ratio(median(kit["batch_#{n}"]), median(love["love_draw_#{n}"])).strip,
       ratio(median(kit["tinted_#{n}"]), median(love["love_tinted_#{n}"])).strip)
printf("  a game's frame (200 turning sprites, 5,000 fading particles, a line of text): %.1f ms of CPU, LÖVE %s ms, " \
       "kit/LÖVE %s (target <= 1)\n", median(kit['scene']), ms_text(median(love['love_scene'])).strip,
       ratio(median(kit['scene']), median(love['love_scene'])).strip)
