# Every Ruby example of the guide runs in the browser as it runs natively
# (tests/integration/guide_examples_test.rb): status, standard error as the guide shows it (most
# often nothing), and exactly the output the guide shows. Games that run until Escape get it once their screen is open.
require 'web_harness'
require 'guide_examples'

class WebGuideExamplesTest < Minitest::Test
  # Examples whose output differs in the browser, by a line of their code, with the reason (the
  # guide's shipping page lists these limits): the lines the browser prints instead, or nil for
  # an example about the development layout, which a packed game does not have.
  BROWSER_DIFFERENCES = {
    "kit = $:.index { |dir| File.exist?(File.join(dir, 'nimbrel.rb')) }" => [nil, 'the kit folder of development'],
    'p defined?(RubyVM::YJIT) && RubyVM::YJIT.enabled?' => [{ 'true' => 'nil' }, 'no JIT on wasm32'],
    'p NB.screen_w' => [{ 'false' => 'true' }, 'a page cannot set the display gamma: refused'],
    "['missing.png', 'ruby/load.rb'].each do |name|" =>
      [{ 'PNG Error: "ruby/load.rb" is not a PNG file.' => '"ruby/load.rb" can\'t be opened.' },
       "a packed game's scripts are in main_logo.png"],
    "['missing.ogg', 'data', 'ruby/load.rb'].each do |name|" =>
      [{ 'ov_open_callbacks() failed ruby/load.rb' => 'Could not open Ogg file. (ruby/load.rb: No such file or directory)',
         'Ogg: Not Vorbis data.' => nil }, "a packed game's scripts are in main_logo.png"],
    'context = ALC.GetCurrentContext' => [{ 'OpenAL Soft' => 'Emscripten OpenAL' }, "the browser's OpenAL names itself"]
  }.freeze

  def self.difference(example)
    BROWSER_DIFFERENCES.find { |line, _| example.code.lines(chomp: true).include?(line) }&.last
  end

  def self.browser_output(example)
    changes, = difference(example)
    return example.output || '' unless changes
    (example.output || '').lines(chomp: true).filter_map { |line| changes.key?(line) ? changes[line] : line }
                          .map { |line| "#{line}\n" }.join
  end
  sources = Dir.glob(File.join(Harness::SOURCE_DIR, 'docs', '*.md')).sort + [File.join(Harness::SOURCE_DIR, 'README.md')]
  sources.each do |path|
    examples = GuideExamples.examples(path).reject { |example| difference(example)&.first.nil? && difference(example) }
    next if examples.empty?

    define_method("test_examples_of_#{File.basename(path, '.md').tr('-', '_').downcase}") do
      root = Harness.make_dir
      games = examples.each_with_index.to_h do |example, i|
        files = { 'ruby/load.rb' => "require 'nimbrel'\n" }.merge(example.files).merge('ruby/execute.rb' => example.code)
        dir = Harness.make_dir(files)
        FileUtils.cp_r(GuideExamples::DATA, dir)
        WebHarness.pack(dir, name: "example#{i}").first.then { |folder| FileUtils.mv(folder, File.join(root, "example#{i}")) }
        steps = [{ 'click' => '#play' }]
        steps += [{ 'waitOutput' => '^Video info:$' }, { 'key' => 'Escape' }] if example.escape
        # The native tests' screen, so that the desktop size the examples print is the same.
        ["example#{i}", { 'viewport' => { 'width' => 1280, 'height' => 1024 },
                          'steps' => steps + [{ 'waitState' => %w[ended error] }] }]
      end
      outcome = lambda do |example, result|
        page = result['page'] || {}
        printed = GuideExamples.printed((page['output'] || []).map { |line| "#{line}\n" }.join)
        errors = WebHarness.errors(result).map { |line| "#{line}\n" }.join
        errors_as_shown = example.errors ? errors.start_with?(example.errors) : errors.empty?
        next nil if result['failed'].nil? && page['status'] == example.status && errors_as_shown &&
                    printed == WebGuideExamplesTest.browser_output(example)
        "#{File.basename(path)}:#{example.line}\n#{WebHarness.describe(result)}\n--- the guide shows\n#{example.output}"
      end
      results = WebHarness.play_all(root, games)
      failures = examples.each_index.filter_map { |i| outcome.(examples[i], results.fetch("example#{i}")) }
      assert_empty failures, failures.join("\n\n")
    end
  end
end
