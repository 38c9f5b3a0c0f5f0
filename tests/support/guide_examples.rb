# The guide's Ruby examples (docs/*.md and the README), read from their markers (see
# tests/integration/guide_examples_test.rb), for the tests that run them natively and in the
# browser.
module GuideExamples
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

end
