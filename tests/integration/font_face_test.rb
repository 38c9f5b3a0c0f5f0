# The kit's outline faces (NimbrelTrueType::Face) and the objects of NimbrelKit under scripts that
# misbehave: conversions that open a face again while a call on it runs, copies, font files that
# change after they were opened and files that are not font files at all.
require 'harness'

class FontFaceTest < Minitest::Test
  include Harness::InEngine

  DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'

  def run_tests(source, runs:)
    helpers = <<~'RUBY'
      NB.open_screen(64, 64)
      # A code point whose conversion runs the block first.
      CodePoint = Struct.new(:code, :action) do
        def to_int
          action.call
          code
        end
      end
    RUBY
    assert_in_engine_tests_pass(helpers + source, runs: runs, load_extra: "require 'nimbrel'\n")
  end

  # A face opened again from inside a call on it (a code point's to_int) freed the face the call
  # then used. Opening an open face is refused, and whatever a conversion does, the call uses
  # the face as it is once every argument is converted.
  def test_a_face_is_not_opened_again_while_it_is_in_use
    run_tests(<<~'RUBY', runs: 2)
      class ReopenTest < Minitest::Test
        def test_conversions_that_open_the_face_again
          face = NimbrelTrueType::Face.new(nil, 16)
          a = face.glyph(65)
          refusals = []
          reopen = -> { face.send(:initialize, nil, 90) rescue refusals << $!.message }
          recopy = -> { face.send(:initialize_copy, NimbrelTrueType::Face.new(nil, 90)) rescue refusals << $!.message }
          [reopen, recopy].each do |action|
            assert_equal a, face.glyph(CodePoint.new(65, action))
            assert_equal face.kerning(65, 86), face.kerning(CodePoint.new(65, action), 86)
            assert_equal face.kerning(65, 86), face.kerning(65, CodePoint.new(86, action))
          end
          assert_equal ['the font face is open already'], refusals.uniq
          assert_equal 6, refusals.size
          assert_equal [15, 4, 19], face.metrics
        end

        def test_opening_and_copying_refusals
          face = NimbrelTrueType::Face.new(nil, 16)
          [
            [RuntimeError, 'the font face is open already', -> { face.send(:initialize, nil, 12) }],
            [RuntimeError, 'the font face is open already', -> { face.send(:initialize_copy, face.dup) }],
            [TypeError, /wrong argument type Object/, -> { NimbrelTrueType::Face.allocate.send(:initialize_copy, Object.new) }],
            [RuntimeError, 'the font face was not opened', -> { NimbrelTrueType::Face.allocate.glyph(65) }],
            [RuntimeError, 'the font face was not opened', -> { NimbrelTrueType::Face.allocate.dup.metrics }],
            [FrozenError, /can't modify frozen/, -> { NimbrelTrueType::Face.allocate.freeze.send(:initialize_copy, face) }],
          ].each do |error, message, call|
            raised = assert_raises(error) { call.call }
            message.is_a?(Regexp) ? assert_match(message, raised.message) : assert_equal(message, raised.message)
          end
          # An unopened face may still be opened, once.
          late = NimbrelTrueType::Face.allocate
          late.send(:initialize, nil, 16)
          assert_equal face.glyph(66), late.glyph(66)
        end
      end
    RUBY
  end

  # dup and clone copy the native part: a face of its own on the same font, a part's size and
  # texture coordinates, a batch's sprites, a particle system's particles and settings.
  def test_copies_are_copies
    run_tests(<<~'RUBY', runs: 1)
      class CopyTest < Minitest::Test
        def lit
          NB::Image.get_screen.unpack('C*').each_slice(4).count { |r, g, b, _| r + g + b > 0 }
        end

        def test_faces_parts_and_batches
          face = NimbrelTrueType::Face.new(nil, 20)
          [face.dup, face.clone].each do |copy|
            refute_same face, copy
            assert_equal face.metrics, copy.metrics
            assert_equal face.glyph(0x263A), copy.glyph(0x263A)
            assert_equal face.kerning(84, 111), copy.kerning(84, 111)
          end

          texture = Nimbrel::Texture.from_pixels("\xFF".b * 4 * 16, 4, 4, smooth: false)
          part = texture.full.part
          NB.clear_color(0, 0, 0, 1)
          NB.clear_screen
          NimbrelKit.draw_part(texture.id, part.dup, 10, 10)
          assert_equal 16, lit

          batch = NimbrelKit::Quads.new
          batch.add(0, 0, part, nil)
          copy = batch.dup
          copy.add(8, 0, part, nil)
          assert_equal [1, 2], [batch.size, copy.size]
          NB.clear_screen
          copy.draw(texture.id, nil)
          assert_equal 32, lit

          particles = NimbrelKit::Particles.new(10, 7)
          particles.emit(3)
          twin = particles.dup
          assert_equal 3, twin.size
          [particles, twin].each { |system| system.update(0.25) }
          assert_equal particles.size, twin.size
        end
      end
    RUBY
  end

  # FreeType mapped the font file: cut short or rewritten while the face lived, the next glyph
  # read past its end (a bus error) or the new bytes. A face owns a copy of its file.
  def test_a_font_keeps_its_glyphs_when_its_file_changes
    run_tests(<<~RUBY, runs: 1)
      class ChangingFileTest < Minitest::Test
        def test_cut_short_rewritten_and_removed
          reference = NimbrelTrueType::Face.new(#{DEJAVU.dump}, 20)
          %w[cut rewritten removed].each do |change|
            File.binwrite('changing.ttf', File.binread(#{DEJAVU.dump}))
            font = Nimbrel::Font.load('changing.ttf', size: 20)
            face = NimbrelTrueType::Face.new('changing.ttf', 20)
            width = font.width('AV To')
            case change
            when 'cut' then File.truncate('changing.ttf', 100)
            when 'rewritten' then File.binwrite('changing.ttf', 'Z' * File.size('changing.ttf'))
            when 'removed' then File.delete('changing.ttf')
            end
            assert_equal width, font.width('AV To'), change
            font.draw('AV To', 0, 0)
            [0x263A, 0x4E2D, 0x20AC, 0xFFFF].each { |c| assert_equal reference.glyph(c), face.glyph(c), change }
            assert_equal reference.kerning(65, 86), face.kerning(65, 86), change
          end
        end
      end
    RUBY
  end

  # Wrapping measured the whole line again for each word it added: a long paragraph took time in
  # the square of its length (the hostile run met a hang). Each word is measured once now, with
  # the same lines as before.
  def test_wrapping_measures_each_word_once
    run_tests(<<~'RUBY', runs: 1)
      class WrapTest < Minitest::Test
        # The lines as the whole line's width says, as wrap gave them before.
        def reference(font, text, limit)
          (text.empty? ? [''] : text.split("\n", -1)).flat_map do |line|
            words = line.split(' ')
            next [line.strip] if words.size <= 1
            words.drop(1).each_with_object([words.first]) do |word, wrapped|
              joined = "#{wrapped.last} #{word}"
              font.width(joined) <= limit ? wrapped[-1] = joined : wrapped << word
            end
          end
        end

        def test_same_lines_in_time_proportional_to_the_text
          calls = 0
          kerning = lambda do |a, b|
            calls += 1
            { %w[A V] => -3, %w[f \ ] => 2, %w[\  T] => -1 }.fetch([a, b], 0)
          end
          glyphs = (32..126).to_h { |c| [c.chr, Nimbrel::Font::Glyph.new(nil, 5 + c % 4)] }
          font = Nimbrel::Font.new(Nimbrel::Font.default.texture, glyphs, 10, kerning: kerning)
          [
            ['AV To of AV', 20], ['AV To of AV', 27], ['off To AVAV  spaced   out', 40], ["two\nlines of words", 35],
            ['one', 1], ['', 10], ['a b c d e f g', 12], ['aaaaaaaaaaaa b', 30],
          ].each do |text, limit|
            assert_equal reference(font, text, limit), font.wrap(text, limit), "#{text.inspect} in #{limit}"
          end
          long = (['of To AV'] * 300).join(' ')
          calls = 0
          assert_equal [long], font.wrap(long, 1e9)
          assert_operator calls, :<, 3 * long.size # each pair of neighbours about once
        end
      end
    RUBY
  end

  # What is not a regular file of a font's size is refused at once, naming the file and the
  # reason, through the kit as well; a named pipe blocked the engine for ever.
  def test_files_that_are_not_font_files_are_refused_at_once
    run_tests(<<~'RUBY', runs: 1)
      class NotAFontFileTest < Minitest::Test
        def test_refusals
          File.mkfifo('pipe.ttf')
          Dir.mkdir('folder.ttf')
          File.open('huge.ttf', 'w') { |f| f.truncate(65 << 20) } # sparse
          File.binwrite('empty.ttf', '')
          [
            ['pipe.ttf', '"pipe.ttf" is a named pipe, not a font file'],
            ['folder.ttf', '"folder.ttf" is a directory, not a font file'],
            ['/dev/null', '"/dev/null" is a device, not a font file'],
            ['huge.ttf', '"huge.ttf" is larger than 64 MiB, more than a font file holds'],
            ['empty.ttf', '"empty.ttf" is empty, not a font'],
            ['missing.ttf', '"missing.ttf" cannot be opened (No such file or directory)'],
          ].each do |path, message|
            assert_equal message, assert_raises(RuntimeError) { NimbrelTrueType::Face.new(path, 12) }.message
            assert_equal message, assert_raises(RuntimeError) { Nimbrel::Font.load(path, size: 12) }.message
          end
        end
      end
    RUBY
  end
end
