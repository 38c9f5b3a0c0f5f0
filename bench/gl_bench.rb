# Per-call cost of GL.Vertex2f and GL.Color3ub inside Begin/End from a script loop, set
# against a native no-op of the same arity (the interpreter's own call cost) and against the
# same OpenGL call from C. The binding's share is the script call minus the no-op call.
build = ARGV.fetch(0)
exe = File.join(build, 'bench', 'gl_bench')
out = IO.popen([exe], &:read)
abort "gl_bench failed:\n#{out}" unless $?.success?
ns = out.lines.to_h { |line| name, value = line.split; [name, Float(value)] }

puts 'GL binding call cost (ns per call, best of 11 interleaved rounds of 1,000,000 calls)'
[['Vertex2f', 'script_vertex2f', 'script_noop2', 'c_vertex2f'],
 ['Color3ub', 'script_color3ub', 'script_noop3', 'c_color3ub']].each do |name, script, noop, c|
  share = ns[script] - ns[noop]
  printf("  GL.%-9s script %6.1f  no-op %6.1f  binding share %6.1f  C gl%s %6.1f  share/C %.2f (target <= 1.5)\n",
         name, ns[script], ns[noop], share, name, ns[c], share / ns[c])
end
