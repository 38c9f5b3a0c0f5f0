# The kit's SpriteBatch drawing 1,000 and 10,000 moving 8 x 8 sprites a frame, against the same
# vertex arrays filled and drawn from C, in one process on the same window; and the script's
# cost per sprite (the kit's frame minus the C frame, divided by the sprites).
build = ARGV.fetch(0)
exe = File.join(build, 'bench', 'kit_bench')
out = IO.popen([exe], &:read)
abort "kit_bench failed:\n#{out}" unless $?.success?
rounds = out.lines.to_h { |line| name, *values = line.split; [name, values.map { |v| Float(v) }] }

def median(values)
  sorted = values.sort
  (sorted[(sorted.size - 1) / 2] + sorted[sorted.size / 2]) / 2
end

puts "Kit sprite batch (ms per frame, medians of #{rounds.first[1].size} interleaved rounds)"
[1000, 10_000].each do |n|
  kit = median(rounds["kit_#{n}"])
  c = median(rounds["c_#{n}"])
  printf("  %6d moving 8x8 sprites: kit %7.2f  C %6.2f  kit/C %5.1fx  script cost per sprite %5.2f us\n",
         n, kit, c, kit / c, (kit - c) * 1000 / n)
end
