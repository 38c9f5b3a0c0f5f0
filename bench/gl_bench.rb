# Per-call cost of GL.Vertex2f and GL.Color3ub inside Begin/End, and of AL.Sourcef, from a
# script loop, set against a native no-op of the same arity and arguments (the interpreter's
# own call cost) and against the same OpenGL or OpenAL call from C. The binding's share is the
# script call minus the no-op call of the same round; the figures are medians over the
# interleaved rounds of one run.
require 'bench_support'

rounds = Bench.helper_rounds(ARGV.fetch(0), 'gl_bench')

def median(values)
  sorted = values.sort
  (sorted[(sorted.size - 1) / 2] + sorted[sorted.size / 2]) / 2
end

puts "GL and AL binding call cost (ns per call, medians of #{rounds.first[1].size} interleaved rounds of 1,000,000 calls)"
[%w[GL Vertex2f script_vertex2f script_noop2 c_vertex2f],
 %w[GL Color3ub script_color3ub script_noop3 c_color3ub],
 %w[AL Sourcef script_sourcef script_noop3f c_sourcef]].each do |mod, name, script, noop, c|
  share = median(rounds[script].zip(rounds[noop]).map { |s, n| s - n })
  direct = median(rounds[c])
  printf("  %s.%-9s script %6.1f  no-op %6.1f  binding share %6.1f  C %s%s %6.1f  share/C %.2f (target <= 1.5)\n",
         mod, name, median(rounds[script]), median(rounds[noop]), share, mod.downcase, name, direct, share / direct)
end
