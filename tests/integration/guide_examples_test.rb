# Every Ruby example of the guide (docs/*.md) and the README runs in the engine and ends with
# status 0, nothing on standard error and exactly the output the guide shows for it (none when
# it shows none). A comment line right before a code block marks it:
#   <!-- fragment -->     only part of a program: not run
#   <!-- file: PATH -->   a file of the next example's game (ruby/load.rb by default holds
#                         require 'nimbrel')
#   <!-- run: escape -->  a game that runs until Escape: the test presses it
#   <!-- exit: N -->      a game that ends itself with exit status N
#   <!-- output -->       (before a block of any language) what the example before it prints
#   <!-- errors -->       what its standard error begins with (paths in its folder relative)
# Examples run in a fresh game folder holding the example game's data/ folder.
require 'harness'
require 'window_driver'
require 'guide_examples'

class GuideExamplesTest < Minitest::Test
  Example = GuideExamples::Example
  DATA = File.join(Harness::SOURCE_DIR, 'examples', 'data')
  SCREEN_MARKER = GuideExamples::SCREEN_MARKER

  def run_example(example)
    files = { 'ruby/load.rb' => "require 'nimbrel'\n" }.merge(example.files).merge('ruby/execute.rb' => example.code)
    dir = Harness.make_dir(files)
    FileUtils.cp_r(DATA, dir)
    return Harness.run_in(dir) unless example.escape

    # SDL may replace its first window when the game sets the video mode: wait for that.
    File.write(File.join(dir, 'ruby/load.rb'), SCREEN_MARKER, mode: 'a')
    Harness.run_in(dir, env: WindowDriver.env) do |pid|
      WindowDriver.wait_for(dir, 'screen-open')
      # A press is enough; the game may close its window before a release could reach it.
      WindowDriver.xdotool('keydown', '--window', WindowDriver.window_of(pid), 'Escape')
    end
  end

  sources = Dir.glob(File.join(Harness::SOURCE_DIR, 'docs', '*.md')).sort +
            [File.join(Harness::SOURCE_DIR, 'README.md')]
  sources.each do |path|
    name = File.basename(path, '.md').tr('-', '_').downcase
    define_method("test_examples_of_#{name}") do
      examples = GuideExamples.examples(path)
      failures = examples.filter_map do |example|
        r = run_example(example)
        output = example.output || ''
        errors = r.errors.gsub("#{File.realpath(r.dir)}/", '')
        errors_as_shown = example.errors ? errors.start_with?(example.errors) : errors.empty?
        next if r.status == example.status && errors_as_shown && GuideExamples.printed(r.stdout) == output
        "#{File.basename(path)}:#{example.line}\n#{r}\n--- the guide shows\n#{output}"
      end
      assert_empty failures, failures.join("\n\n")
    end
  end

  # The markers do what they say: fragments are skipped, files reach the next example only.
  def test_extractor_reads_the_markers
    doc = File.join(Harness.make_dir, 'doc.md')
    File.write(doc, <<~'MD')
      <!-- fragment -->
      ```ruby
      skipped
      ```
      <!-- file: ruby/load.rb -->
      ```ruby
      load
      ```
      ```sh
      not ruby
      ```
      <!-- run: escape -->
      ```ruby
      first
      ```
      ```ruby
      second
      ```
      <!-- output -->
      ```
      printed
      ```
      <!-- exit: 3 -->
      ```ruby
      third
      ```
      <!-- errors -->
      ```
      failed
      ```
    MD
    examples = GuideExamples.examples(doc)
    assert_equal [["first\n", { 'ruby/load.rb' => "load\n" }, true, 0, 13, nil],
                  ["second\n", {}, false, 0, 16, "printed\n"], ["third\n", {}, false, 3, 24, nil]],
                 examples.map { |e| [e.code, e.files, e.escape, e.status, e.line, e.output] }
    assert_equal [nil, nil, "failed\n"], examples.map(&:errors)
  end
end
