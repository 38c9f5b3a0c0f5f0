# The bindings page lists exactly the names the GL, GLU, AL and ALC modules have, and for each
# C function of the libraries' headers that has no function of its own name, what to call
# instead (or that nothing does it). The list is made here from the running engine's modules and
# the C headers, and must match the page: NIMBREL_WRITE_DOCS=1 writes it into the page instead.
require 'harness'
require 'json'

class BindingNamesTest < Minitest::Test
  PAGE = File.join(Harness::SOURCE_DIR, 'docs', 'bindings.md')
  BEGIN_MARK = "<!-- names: made by tests/integration/binding_names_test.rb -->\n"
  END_MARK = "<!-- names: end -->\n"

  # Each module, its C prefix, and the declarations of the C functions it stands for (OpenGL's
  # header up to its 1.2 part: the GL module is OpenGL 1.1).
  MODULES = [
    ['GL', 'gl', -> { File.read('/usr/include/GL/gl.h').split(' * OpenGL 1.2').first }, /GLAPIENTRY\s+gl(\w+)\s*\(/],
    ['GLU', 'glu', -> { File.read('/usr/include/GL/glu.h') }, /GLAPIENTRY\s+glu(\w+)\s*\(/],
    ['AL', 'al', -> { File.read('/usr/include/AL/al.h') }, /AL_APIENTRY\s+al(\w+)\s*\(/],
    ['ALC', 'alc', -> { File.read('/usr/include/AL/alc.h') }, /ALC_APIENTRY\s+alc(\w+)\s*\(/]
  ].freeze
  # A C name's type suffix: a count, then a type or a vector mark (a count alone is part of the
  # name, as in gluUnProject4).
  SUFFIX = /[1-4]?(?:(?:ub|us|ui|b|s|i|f|d)v?|v)\z/
  # Queries one function answers for every type.
  SAME_AS = { 'GetBooleanv' => 'GetDoublev', 'GetFloatv' => 'GetDoublev', 'GetIntegerv' => 'GetDoublev' }.freeze
  # Names shaped like a type variant that are functions of their own.
  NOT_VARIANTS = %w[CallLists].freeze
  # Families whose functions take one number only: their vector forms have no Ruby function.
  SCALAR_ONLY = %w[TexParameter PixelStore PixelTransfer].freeze

  def self.module_names
    r = Harness.run_game(Harness.game(<<~'RUBY'))
      require 'json'
      puts "NAMES #{JSON.generate(%w[GL GLU AL ALC].to_h { |m| [m, Object.const_get(m).singleton_methods(false).map(&:to_s).sort] })}"
    RUBY
    raise r.to_s unless r.status.zero?
    JSON.parse(r.stdout[/^NAMES (.*)$/, 1])
  end

  # What to call for C function +name+ (without prefix): itself; its family's function without
  # the type suffix, which takes any count of numbers (or an Array for a vector form) but not
  # one; its family's functions of the same count; or nothing.
  def self.instead(name, names)
    return [name] if names.include?(name)
    return [SAME_AS[name]] if SAME_AS[name] && names.include?(SAME_AS[name])
    base = name.sub(SUFFIX, '')
    return [] if base == name || NOT_VARIANTS.include?(name)
    suffix = name[base.size..]
    count = suffix[/\A[1-4]/]
    return [] if SCALAR_ONLY.include?(base) && suffix.end_with?('v')
    return [base] if names.include?(base) && count != '1'
    family = names.select { |other| other != base && other.sub(SUFFIX, '') == base }
    same_count = family.select { |other| other[base.size..][/\A[1-4]/] == count }
    same_count.empty? ? family : same_count
  end

  def self.section(names)
    out = [BEGIN_MARK, "\n"]
    MODULES.each do |mod, prefix, header, declaration|
      bound = names.fetch(mod)
      c_names = header.call.scan(declaration).flatten.uniq.sort
      out << "### #{mod}\n\n"
      out << "`#{mod}` has these #{bound.size} functions: #{bound.map { |n| "`#{n}`" }.join(', ')}.\n\n"
      others = c_names.reject { |name| bound.include?(name) }
      next out << "Every C function of the header has its own.\n\n" if others.empty?
      mapped, unbound = others.partition { |name| !instead(name, bound).empty? }
      unless mapped.empty?
        out << "| C function | call instead |\n|---|---|\n"
        mapped.group_by { |name| instead(name, bound) }.each do |calls, group|
          out << "| #{group.map { |n| "`#{prefix}#{n}`" }.join(', ')} | #{calls.map { |n| "`#{mod}.#{n}`" }.join(', ')} |\n"
        end
        out << "\n"
      end
      unless unbound.empty?
        out << "Not bound (no function does it): #{unbound.map { |n| "`#{prefix}#{n}`" }.join(', ')}.\n\n"
      end
    end
    out << END_MARK
    out.join
  end

  def test_the_page_lists_the_names_the_modules_have
    page = File.read(PAGE)
    section = BindingNamesTest.section(BindingNamesTest.module_names)
    pattern = /#{Regexp.escape(BEGIN_MARK)}.*?#{Regexp.escape(END_MARK)}/m
    assert_match pattern, page, 'the page has no generated name list'
    if ENV['NIMBREL_WRITE_DOCS'] == '1'
      File.write(PAGE, page.sub(pattern) { section })
      page = File.read(PAGE)
    end
    assert_equal section, page[pattern], 'docs/bindings.md is out of date: NIMBREL_WRITE_DOCS=1 rewrites its list'
  end

  # The rule for C names: a type suffix falls to the family's function, counts are kept, and a
  # name with no family is not bound.
  def test_what_to_call_instead
    names = %w[Translate Translated Vertex2d Vertex2i Vertex3d Rectd Recti GetDoublev Lightfv TexCoord TexCoord1d
               TexParameter TexParameterf CallList UnProject]
    [['Translatef', ['Translate']], ['Translated', ['Translated']], ['Vertex2s', %w[Vertex2d Vertex2i]],
     ['Vertex3fv', ['Vertex3d']], ['Vertex4f', %w[Vertex2d Vertex2i Vertex3d]], ['Rectf', %w[Rectd Recti]],
     ['GetFloatv', ['GetDoublev']], ['Lightiv', ['Lightfv']], ['GetLightfv', []], ['TexImage1D', []],
     ['TexCoord2f', ['TexCoord']], ['TexCoord1fv', ['TexCoord1d']], ['TexParameterfv', []], ['TexParameteri', ['TexParameter']],
     ['CallLists', []], ['UnProject4', []]].each do |c_name, calls|
      assert_equal calls, BindingNamesTest.instead(c_name, names), c_name
    end
  end
end
