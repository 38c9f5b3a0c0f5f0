# The kit's SpriteBatch drawing 1,000 and 10,000 moving 8 x 8 sprites a frame, against the same
# vertex arrays filled and drawn from C, in one process on the same window; and the script's
# cost per sprite (the kit's frame minus the C frame, divided by the sprites).
require 'bench_support'

rounds = Bench.helper_rounds(ARGV.fetch(0), 'kit_bench')
puts "Kit sprite batch (ms per frame, medians of #{rounds.first[1].size} interleaved rounds)"
[1000, 10_000].each do |n|
  kit = Bench.median(rounds["kit_#{n}"])
  c = Bench.median(rounds["c_#{n}"])
  printf("  %6d moving 8x8 sprites: kit %7.2f  C %6.2f  kit/C %5.1fx  script cost per sprite %5.2f us\n",
         n, kit, c, kit / c, (kit - c) * 1000 / n)
end
