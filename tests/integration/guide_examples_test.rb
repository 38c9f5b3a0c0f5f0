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

class GuideExamplesTest < Minitest::Test
  Example = Struct.new(:source, :line, :code, :files, :escape, :status, :output, :errors)
  DATA = File.join(Harness::SOURCE_DIR, 'examples', 'data')
  # Appended to the load.rb of games that run until Escape: a file that tells the test the
  # screen is open.
  SCREEN_MARKER = <<~'RUBY'
    NB.singleton_class.prepend(Module.new { def open_screen(*args) = super.tap { File.write('screen-open', '') } })
  RUBY

  def self.examples(path)
    found = []
    files = {}
    marker = nil
    block = nil
    File.readlines(path).each_with_index do |text, index|
      if block
        if text.start_with?('```')
          code = block[:lines].join
          case marker
          when nil, 'run: escape', /\Aexit: (\d+)\z/
            status = marker&.start_with?('exit: ') ? marker.split.last.to_i : 0
            found << Example.new(path, block[:line], code, files, marker == 'run: escape', status) if block[:ruby]
            files = {} if block[:ruby]
          when 'fragment' then nil
          when 'output' then found.last.output = code
          when 'errors' then found.last.errors = code
          when /\Afile: (\S+)\z/ then files = files.merge(Regexp.last_match(1) => code)
          end
          block = nil
          marker = nil
        else
          block[:lines] << text
        end
      elsif text =~ /\A```(\w*)/
        block = { ruby: Regexp.last_match(1) == 'ruby', line: index + 1, lines: [] }
      elsif text =~ /\A<!-- (.+?) -->\s*\z/
        marker = Regexp.last_match(1)
      elsif !text.strip.empty?
        marker = nil
      end
    end
    found
  end

  # What the example's code printed: standard output without the engine's own lines (its
  # start, the native resolution, the video mode of each screen opened).
  def self.printed(stdout)
    stdout.lines.reject do |line|
      line.start_with?('Starting Nimbrel in ', 'Detecting native resolution as: ', 'Video info:', "\t") ||
        line == "Nimbrel loaded, starting game code.\n"
    end.join
  end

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
      examples = GuideExamplesTest.examples(path)
      failures = examples.filter_map do |example|
        r = run_example(example)
        output = example.output || ''
        errors = r.errors.gsub("#{File.realpath(r.dir)}/", '')
        errors_as_shown = example.errors ? errors.start_with?(example.errors) : errors.empty?
        next if r.status == example.status && errors_as_shown && GuideExamplesTest.printed(r.stdout) == output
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
    examples = GuideExamplesTest.examples(doc)
    assert_equal [["first\n", { 'ruby/load.rb' => "load\n" }, true, 0, 13, nil],
                  ["second\n", {}, false, 0, 16, "printed\n"], ["third\n", {}, false, 3, 24, nil]],
                 examples.map { |e| [e.code, e.files, e.escape, e.status, e.line, e.output] }
    assert_equal [nil, nil, "failed\n"], examples.map(&:errors)
  end
end
