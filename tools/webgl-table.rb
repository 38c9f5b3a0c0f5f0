#!/usr/bin/env ruby
# Writes the browser GL layer's table (src/webgl/gl_functions.def) into docs/browser-gl.md,
# between its gl-table markers; the unit test webgl_core_test checks the page against the table.
root = File.expand_path('..', __dir__)
rows = File.readlines(File.join(root, 'src/webgl/gl_functions.def')).filter_map do |line|
  line =~ /\ANBGL_ROW\(.*?, (\w+), \(.*?\), \(.*?\), (native|ours|raises), "(.*)"\)\s*\z/ && [$1, $2, $3.gsub('\\"', '"')]
end
cell = { 'native' => ->(_) { "works: the browser's GL" }, 'ours' => ->(n) { "works: #{n}" }, 'raises' => ->(n) { "raises: #{n}" } }
table = "| OpenGL function | In a browser |\n|---|---|\n" + rows.map { |name, kind, note| "| `gl#{name}` | #{cell[kind].(note)} |\n" }.join
page = File.join(root, 'docs/browser-gl.md')
text = File.read(page)
text = text.sub(/(<!-- gl-table -->\n).*?(<!-- \/gl-table -->)/m) { "#{$1}#{table}#{$2}" }
File.write(page, text)
