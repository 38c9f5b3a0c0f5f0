# Hostile calls into the engine's script modules, run inside the engine (see
# tests/integration/hostile_calls_test.rb and tools/hostile-calls.sh). Every script function is
# called with values of the kinds its arguments take and with hostile values of any kind (nil,
# huge and negative integers, NaN, short, frozen and huge Strings, recursive Arrays, objects whose
# conversions raise, end SDL with NB.exit, compact the heap, delete, open again or copy the
# objects of the run, or damage the font files its faces came from), in random order, so that
# display lists, pixel-store settings, client arrays and compaction meet. The kit's Ruby (fonts,
# textures, sprite batches) is called the same way, on top of its native help. Only interpreter
# exceptions may come back; a crash, a sanitizer report or a hang is a fault.
#
# Each call is written to the trace file as Ruby text before it is made; a trace replays after
# `require` of this file (Hostile.setup first).
require 'fileutils'
# The browser's Ruby has no continuations (a wasm stack cannot be copied): there the procedures
# that take and call them return as the others do.
CONTINUATIONS_AVAILABLE = begin
  require 'continuation'
  true
rescue LoadError
  false
end
require 'nimbrel'

module Hostile
  extend self

  # A value and the Ruby text that makes it again.
  Value = Struct.new(:value, :source)

  # Exceptions a call may end with: the interpreter's own, raised by the engine or by a
  # conversion.
  ACCEPTED = [StandardError, NoMemoryError, SystemStackError].freeze

  # Objects whose conversions misbehave. Each answers every conversion the engine may ask for.
  class Converting
    def initialize(name, &action)
      @name = name
      @action = action
    end

    def to_int = @action.call(1)
    def to_i = @action.call(1)
    def to_f = @action.call(1.0)
    def to_str = @action.call('x')
    def to_ary = @action.call([1.0])
    def to_a = @action.call([1.0])
    def to_hash = @action.call({})
    def inspect = @name
  end

  RAISES = Converting.new('Hostile::RAISES') { raise ArgumentError, 'conversion raised' }
  EXITS = Converting.new('Hostile::EXITS') { |v| NB.exit; v }
  # The browser's Ruby cannot compact its heap (NotImplementedError): there a full collection
  # takes its place.
  COMPACTION = begin
    GC.compact
    true
  rescue NotImplementedError
    false
  end

  def self.compact_heap = COMPACTION ? GC.compact : GC.start

  COMPACTS = Converting.new('Hostile::COMPACTS') { |v| Hostile.compact_heap; v }
  HUGE_INT = Converting.new('Hostile::HUGE_INT') { 2**40 }
  RECURSIVE = [1.0].tap { |a| a << a }.freeze
  DEEP = (1..Integer(ENV.fetch('NIMBREL_HOSTILE_DEPTH', '10000'))).reduce([1.0]) { |inner, _| [inner] }
  WIDE = Array.new(200_000, 0.5).freeze
  HUGE_STRING = ("\xAB".b * (4 << 20)).freeze
  EXIT_HASH = Hash.new { NB.exit; nil }
  # Conversions that delete the GLU objects and the kit's textures and close the devices and
  # contexts the run made, among them the object of the call being converted for.
  DELETES = Converting.new('Hostile::DELETES') do |v|
    %i[nurbs tess quadric].each { |kind| Hostile.pool(kind).each { |o| Hostile.delete_glu_object(o) } }
    Hostile.pool(:texture).each(&:delete)
    v
  end
  CLOSES = Converting.new('Hostile::CLOSES') { |v| Hostile.close_own_handles; v }
  # Conversions that open the run's faces, texture parts, batches, particle systems and music
  # again (initialize, initialize_copy), among them the object of the call being converted for.
  REOPENS = Converting.new('Hostile::REOPENS') { |v| Hostile.reopen_objects; v }
  # Conversions that damage, replace or remove the font files the run's faces and fonts were
  # loaded from.
  REWRITES = Converting.new('Hostile::REWRITES') { |v| Hostile.damage_font_file(Hostile.next_damage, Hostile.next_damage); v }
  # A number (the kit takes only Numerics as colour channels and origins) whose conversion opens
  # the run's objects again and deletes its textures.
  class SneakyNumber < Numeric
    def to_f
      Hostile.reopen_objects
      Hostile.pool(:texture).each(&:delete)
      0.5
    end

    def to_int = to_f.to_i
    def coerce(other) = [other, to_f]
    def inspect = 'Hostile::SNEAKY'
  end
  SNEAKY = SneakyNumber.new

  # Values of any kind, with tags that rows can avoid (see Row): big (valid but huge numbers and
  # sizes), exits (conversions that end SDL), text (converts to a String).
  HOSTILE = [
    [nil, 'nil'], [true, 'true'], [false, 'false'], [:sym, ':sym'], [Object.new, 'Object.new'],
    [2**31, '2**31'], [-2**31 - 1, '-2**31 - 1'], [2**64, '2**64'], [-2**64, '-2**64'],
    [2**31 - 1, '2**31 - 1', :big], [-2**31, '-2**31', :big], [-1, '-1'], [0, '0'],
    [Float::NAN, 'Float::NAN'], [Float::INFINITY, 'Float::INFINITY'],
    [-Float::INFINITY, '-Float::INFINITY'], [-0.0, '-0.0'], [1e308, '1e308', :big],
    [Rational(1, 3), 'Rational(1, 3)'], [Complex(1, 2), 'Complex(1, 2)'],
    ['', "''", :text], ['ab', "'ab'", :text], ['frozen'.freeze, "'frozen'.freeze", :text],
    ["a\0b", '"a\\0b"', :text], [HUGE_STRING, 'Hostile::HUGE_STRING', :big, :text], [[], '[]'], [[nil], '[nil]'],
    [RECURSIVE, 'Hostile::RECURSIVE'], [DEEP, 'Hostile::DEEP'], [WIDE, 'Hostile::WIDE', :big],
    [1..3, '1..3'], [RAISES, 'Hostile::RAISES'], [EXITS, 'Hostile::EXITS', :exits, :text],
    [COMPACTS, 'Hostile::COMPACTS', :text], [HUGE_INT, 'Hostile::HUGE_INT'],
    [EXIT_HASH, 'Hostile::EXIT_HASH', :exits], [DELETES, 'Hostile::DELETES', :text],
    [CLOSES, 'Hostile::CLOSES', :text], [REOPENS, 'Hostile::REOPENS', :text],
    [REWRITES, 'Hostile::REWRITES', :text], [SNEAKY, 'Hostile::SNEAKY'],
  ].map { |value, source, *tags| [Value.new(value, source), tags] }.freeze

  def values(list) = list.map { |value, source, *tags| [Value.new(value, source), tags] }.freeze

  # Screen settings tables, among them ones whose lookups and conversions end SDL, compact the
  # heap or raise.
  SETTINGS = values([
    [{}, '{}'], [{ name: 'hostile' }, "{ name: 'hostile' }"], [{ depth: 16, stencil: 8 }, '{ depth: 16, stencil: 8 }'],
    [{ vbl_sync: true }, '{ vbl_sync: true }'], [{ name: 5 }, '{ name: 5 }'], [{ name: "a\0b" }, '{ name: "a\\0b" }'],
    [{ depth: 2**40, stencil: -1 }, '{ depth: 2**40, stencil: -1 }'], [{ name: HUGE_STRING }, '{ name: Hostile::HUGE_STRING }'],
    [{ depth: EXITS }, '{ depth: Hostile::EXITS }', :exits], [{ name: EXITS }, '{ name: Hostile::EXITS }', :exits],
    [{ stencil: COMPACTS, name: COMPACTS }, '{ stencil: Hostile::COMPACTS, name: Hostile::COMPACTS }'],
    [{ depth: RAISES }, '{ depth: Hostile::RAISES }'], [EXIT_HASH, 'Hostile::EXIT_HASH', :exits],
    [Hash.new { Hostile.compact_heap; nil }, 'Hash.new { Hostile.compact_heap; nil }'],
  ])

  DEVICE_NAMES = values([['', "''"], ['No Output', "'No Output'"], ['nosuch', "'nosuch'"],
                         ['x' * 1000, "'x' * 1000"], ["a\0b", '"a\\0b"']])

  # Tessellator procedures: what they were given is kept (and returned, a combine result);
  # others raise, throw, end SDL, compact the heap, take the wrong number of arguments, or drive
  # the tessellators (their own included) from inside a callback.
  PROCEDURE_LOG = []
  PROCEDURE_BY_NAME = {
    keeps: proc { |*args| PROCEDURE_LOG.shift if PROCEDURE_LOG.size > 50; PROCEDURE_LOG << args; args },
    raises: proc { raise IndexError, 'procedure raised' },
    throws: proc { throw :hostile },
    exits: proc { NB.exit },
    compacts: proc { |*args| Hostile.compact_heap; args.first },
    strict: ->(only) { only },
    nothing: proc { nil },
    huge: proc { HUGE_STRING },
    subclass: Class.new(Proc).new { |*args| args.size },
    deletes: proc { Hostile.pool(:tess).each { |t| GLU.DeleteTess(t) } },
    ends: proc { Hostile.pool(:tess).reverse_each { |t| GLU.TessEndPolygon(t) } },
    nests: proc do |*args|
      t = Hostile.pool(:tess).first
      GLU.TessBeginPolygon(t, args)
      GLU.TessBeginContour(t)
      [[0, 0], [9, 0], [0, 9], [9, 9]].each { |point| GLU.TessVertex(t, point, point) }
      GLU.TessEndContour(t)
      GLU.TessEndPolygon(t)
    end,
    draws: proc { |*args| GL.Vertex3f(1, 2, 3); GL.Color3f(1, 0, 0); args.last },
    # Continuations: taken inside a callback (resumed later by resume_continuation), and called
    # from inside one. Not under AddressSanitizer, which takes the interpreter's copy of the
    # stack for reads of its redzones.
    captures: proc do |*args|
      next args.last if SANITIZED || !CONTINUATIONS_AVAILABLE
      taken = callcc { |k| k }
      if taken.is_a?(Continuation)
        CONTINUATIONS.shift if CONTINUATIONS.size >= 4
        CONTINUATIONS << taken
      end
      args.last
    end,
    resumes: proc { CONTINUATIONS.last&.call(:resumed) },
  }.freeze
  CONTINUATIONS = []
  SANITIZED = File.exist?('/proc/self/maps') && File.read('/proc/self/maps').include?('libasan')
  PROCEDURES = values(PROCEDURE_BY_NAME.map do |name, procedure|
    [procedure, "Hostile::PROCEDURE_BY_NAME[#{name.inspect}]", *(name == :exits ? [:exits] : [])]
  end)

  def gl_values(*names) = names.map { |name| GL.const_get(name) }

  # Enumerants a game passes, and values near them that OpenGL versions after 1.1 know.
  GL_ENUMS = (GL.constants.map { |name| GL.const_get(name) } +
              [0x8457, 0x845E, 0x8758, 0x806B, 0x806C, 0x806D, 0x806E, 0x80E1, 0x806F, 0x8005,
               0x9599, 0x959A, 0x9127, 0x912B]).uniq.freeze
  # With names Mesa takes for arrays the binding does not track (the point-size array of OpenGL
  # ES, primitive restart).
  ARRAY_CAPS = (gl_values(*%i[VERTEX_ARRAY NORMAL_ARRAY COLOR_ARRAY INDEX_ARRAY TEXTURE_COORD_ARRAY
                   EDGE_FLAG_ARRAY]) + [0x8457, 0x845E, 0x8B9C, 0x8558]).freeze
  PIXEL_STORE = (gl_values(*%i[PACK_ALIGNMENT PACK_ROW_LENGTH PACK_SKIP_ROWS PACK_SKIP_PIXELS PACK_SWAP_BYTES
                    PACK_LSB_FIRST UNPACK_ALIGNMENT UNPACK_ROW_LENGTH UNPACK_SKIP_ROWS
                    UNPACK_SKIP_PIXELS UNPACK_SWAP_BYTES UNPACK_LSB_FIRST]) +
                 [0x8758, 0x806B, 0x806C, 0x806D, 0x806E]).freeze
  TYPES = (gl_values(*%i[BYTE UNSIGNED_BYTE SHORT UNSIGNED_SHORT INT UNSIGNED_INT FLOAT DOUBLE
                         BITMAP]) + [0x140B, 0x8368]).freeze
  FORMATS = (gl_values(*%i[RGB RGBA LUMINANCE LUMINANCE_ALPHA ALPHA RED COLOR_INDEX STENCIL_INDEX
                DEPTH_COMPONENT]) + [1, 2, 3, 4, 0x80E1]).freeze
  TEXTURE_TARGETS = [GL::TEXTURE_2D, GL::TEXTURE_1D, GL::PROXY_TEXTURE_2D, 0x806F, 0x84F5].freeze
  MAP_TARGETS = gl_values(*GL.constants.grep(/\AMAP[12]_(VERTEX|COLOR|NORMAL|INDEX|TEXTURE)/)).freeze
  INTERLEAVED = (GL::V2F..GL::T4F_C4F_N3F_V4F).to_a.freeze

  def constant_values(mod) = mod.constants.map { |name| mod.const_get(name) }.grep(Integer).uniq

  # GLU enumerants, and the NURBS ones the module has no name for (NURBS_MODE and its
  # tessellator mode, which hands the output to callbacks the binding never registers).
  GLU_ENUMS = (constant_values(GLU) + [100160, 100161, 100162, 100164, 100165]).freeze
  TESS_CALLBACKS = (GLU::TESS_BEGIN..GLU::TESS_COMBINE_DATA).to_a.freeze
  TESS_PROPERTIES = [GLU::TESS_WINDING_RULE, GLU::TESS_BOUNDARY_ONLY, GLU::TESS_TOLERANCE].freeze
  # AL enumerants, and the OpenAL 1.1 and OpenAL Soft extension values the module has no
  # name for (offsets, source types, latency pairs, filters, loop points, stereo angles).
  AL_ENUMS = (constant_values(AL) + [0x1024, 0x1025, 0x1026, 0x1028, 0x1029, 0x1030, 0x1031,
                                     0x1033, 0x1200, 0x1201, 0x1202, 0x1203, 0x1214, 0x2009,
                                     0x2015, 0x20001, 0x20006, 0xC003, 0xD003, 0xD005]).freeze
  AL_FORMATS = [AL::FORMAT_MONO8, AL::FORMAT_MONO16, AL::FORMAT_STEREO8, AL::FORMAT_STEREO16,
                0x10010, 0x10011, 0x1203, 0].freeze
  # ALC enumerants, and capture, source-count, HRTF, clock and output-format values.
  ALC_ENUMS = (constant_values(ALC) + [0x310, 0x311, 0x312, 0x313, 0x1010, 0x1011, 0x1012,
                                       0x1013, 0x1600, 0x1601, 0x1990, 0x1991, 0x1992, 0x1993,
                                       0x1994, 0x1995, 0x199A]).freeze

  # Plausible values by kind: what a game would pass, near the edges OpenGL checks.
  module Kinds
    module_function

    def choose(random, list) = list[random.rand(list.size)]
    def sometimes(random, rare, usual) = random.rand(8).zero? ? choose(random, rare) : usual

    def int_value(random, kind)
      case kind
      when :enum then sometimes(random, ARRAY_CAPS + PIXEL_STORE, choose(random, GL_ENUMS))
      when :cap then sometimes(random, GL_ENUMS, choose(random, ARRAY_CAPS + Hostile.gl_values(:TEXTURE_2D, :BLEND, :LIGHTING, :MAP1_VERTEX_3, :MAP2_VERTEX_3, :DEPTH_TEST)))
      when :mask then choose(random, [0, -1, 0x4000, 0x4100, 0x2, 0xFFFFF, random.rand(2**31)])
      when :small then random.rand(-2..64)
      when :int then sometimes(random, [2**31 - 1, -2**31, 65_536, -100], random.rand(-2..64))
      when :size then sometimes(random, [65_536, 2**16 + 1, -1, 0, 4096], random.rand(0..70))
      when :count then sometimes(random, [1000, 2**20, -1, 0], random.rand(0..20))
      when :index then sometimes(random, [50_000_000, 2**31 - 1, -1], random.rand(0..20))
      when :list then random.rand(0..6)
      when :list_mode then choose(random, [GL::COMPILE, GL::COMPILE, GL::COMPILE_AND_EXECUTE, 0])
      when :prim then sometimes(random, [10, -1, GL::QUADS], random.rand(0..9))
      when :level then sometimes(random, [-1, 40, 2**20], random.rand(0..2))
      when :border then sometimes(random, [1, 2, -1], 0)
      when :pixel_store then choose(random, PIXEL_STORE)
      when :store_value then choose(random, [1, 2, 4, 8, 0, 3, 100, 10_000_000, -1])
      when :type then sometimes(random, GL_ENUMS, choose(random, TYPES))
      when :format then sometimes(random, GL_ENUMS, choose(random, FORMATS))
      when :texture_target then choose(random, TEXTURE_TARGETS)
      when :map_target then sometimes(random, GL_ENUMS, choose(random, MAP_TARGETS))
      when :stride then sometimes(random, [2**28, -3, 1, 2**31 - 1], choose(random, [0, 3, 4, 8, 12, 16, 24]))
      when :order then sometimes(random, [31, 2**20, 0, -1, 2**30], random.rand(1..5))
      when :components then sometimes(random, [0, 5, 0x80E1], random.rand(1..4))
      when :index_type then choose(random, Hostile.gl_values(:UNSIGNED_BYTE, :UNSIGNED_SHORT, :UNSIGNED_INT, :FLOAT))
      when :interleaved then sometimes(random, GL_ENUMS, choose(random, INTERLEAVED))
      when :feedback_type then choose(random, Hostile.gl_values(:GL_2D, :GL_3D, :GL_3D_COLOR, :GL_3D_COLOR_TEXTURE, :GL_4D_COLOR_TEXTURE) + [0])
      when :mesh then choose(random, Hostile.gl_values(:POINT, :LINE, :FILL))
      when :bool then random.rand(0..1)
      when :screen then sometimes(random, [0, -1, 1, 4096, 32_767, 32_768, 65_536, 2**31 - 1], random.rand(16..96))
      when :texture then random.rand(0..8)
      when :glu_enum then sometimes(random, GL_ENUMS, choose(random, GLU_ENUMS))
      when :tess_callback then sometimes(random, [0, -1, 100_099, 100_112], choose(random, TESS_CALLBACKS))
      when :tess_property then sometimes(random, GLU_ENUMS, choose(random, TESS_PROPERTIES))
      # GLU keeps slices (and a sphere's stacks) below its sine table's size itself; a cylinder's
      # stacks and a disk's loops it takes as they come, so those stay merely large.
      when :slices then sometimes(random, [-1, 0, 1, 2, 239, 240, 100_000], random.rand(2..24))
      when :stacks then sometimes(random, [-1, 0, 1, 300], random.rand(1..12))
      when :al_enum then sometimes(random, GL_ENUMS, choose(random, AL_ENUMS))
      when :al_format then choose(random, AL_FORMATS)
      when :frequency then sometimes(random, [1, 0, -1, 2**31 - 1, 192_000], choose(random, [44_100, 22_050, 8000]))
      when :alc_enum then choose(random, ALC_ENUMS)
      when :source, :buffer then Hostile.name_from_pool(random, kind)
      when :source_param then sometimes(random, AL_ENUMS, choose(random, [AL::BUFFER, AL::LOOPING, AL::SOURCE_RELATIVE, 0x1024, 0x1025, 0x1026]))
      when :data_size then sometimes(random, [65_536, -1, 2**31 - 1, 1, 3], random.rand(0..256))
      end
    end

    def float_value(random, kind)
      case kind
      when :float then sometimes(random, [0.0, 1.0, 64.0, -1e6, 1e-30], (random.rand * 4 - 2).round(3))
      when :color then random.rand.round(3)
      when :gamma then (random.rand * 3).round(3)
      end
    end

    def bytes(seed, length) = Random.new(seed).bytes(length)

    # A Value for one argument of the given kind.
    def value(random, kind)
      if (number = int_value(random, kind))
        return Value.new(number, number.inspect)
      end
      if (number = float_value(random, kind))
        return Value.new(number, number.inspect)
      end
      case kind
      when :string, :pixels
        return Value.new(nil, 'nil') if kind == :pixels && random.rand(6).zero?
        length = sometimes(random, [0, 1, 3, 1 << 16], 4 * random.rand(0..64))
        seed = random.rand(1 << 30)
        string = bytes(seed, length)
        frozen = random.rand(3).zero?
        Value.new(frozen ? string.freeze : string,
                  "Hostile::Kinds.bytes(#{seed}, #{length})#{frozen ? '.freeze' : ''}")
      when :numbers, :matrix, :points
        count = { numbers: random.rand(0..6), matrix: choose(random, [0, 4, 16, 17]), points: random.rand(0..48) }[kind]
        numbers = Array.new(count) { (random.rand * 40).round(2) }
        numbers = numbers.each_slice(kind == :matrix ? 4 : 3).to_a if random.rand(3).zero?
        Value.new(numbers, numbers.inspect)
      when :names
        names = Array.new(random.rand(0..5)) { random.rand(0..10) }
        Value.new(names, names.inspect)
      when :source_names, :buffer_names
        names = Array.new(sometimes(random, [0, 8, 100], random.rand(1..3))) { Hostile.name_from_pool(random, kind == :source_names ? :source : :buffer) }
        Value.new(names, names.inspect)
      when :png
        path = choose(random, Hostile.png_files)
        Value.new(path, path.dump)
      when :out_file
        path = choose(random, ['hostile-shot.png', 'no/such/dir/shot.png', '', "a\0b.png", '.'])
        Value.new(path, path.dump)
      when :ogg
        path = choose(random, Hostile.ogg_files)
        Value.new(path, path.dump)
      when :settings
        Hostile.pick_tagged(random, SETTINGS)
      when :nurbs, :tess, :quadric, :device, :context, :part, :face, :quads, :font, :texture, :batch
        Hostile.object_from_pool(random, kind)
      when :procedure
        return Value.new(nil, 'nil') if random.rand(6).zero?
        Hostile.pick_tagged(random, PROCEDURES)
      when :datum
        return Hostile.pick_tagged(random, HOSTILE) if random.rand(4).zero?
        number = random.rand(1000)
        Value.new("v#{number}", "'v#{number}'")
      when :device_name
        Hostile.pick_tagged(random, DEVICE_NAMES)
      when :attributes
        pairs = Array.new(random.rand(0..3)) { [choose(random, ALC_ENUMS), choose(random, [0, 1, 2, 22_050, 44_100, -1, 2**31 - 1])] }
        attributes = pairs.flatten
        attributes.pop if random.rand(5).zero?
        Value.new(attributes, attributes.inspect)
      when :kit_coords
        coords = sometimes(random, [[0.5] * 7, [0.25] * 9, []], Array.new(8) { random.rand.round(3) })
        Value.new(coords.pack('f*'), "#{coords.inspect}.pack('f*')")
      when :kit_origin
        choose(random, [Value.new(nil, 'nil'), Value.new([0.5, 0.5], '[0.5, 0.5]'), Value.new([1], '[1]'),
                        Value.new([1, 0, 9], '[1, 0, 9]'), Value.new(:top_right, ':top_right'),
                        Value.new(:middle, ':middle'), Value.new([SNEAKY, 0], '[Hostile::SNEAKY, 0]')])
      when :kit_blend
        choose(random, %i[alpha add multiply keep sideways].map { |b| Value.new(b, b.inspect) } << Value.new(nil, 'nil'))
      when :font_path
        choose(random, [nil, DEJAVU, Hostile.png_files.first, 'missing.ttf', '.', "a\0b.ttf", 7, *Hostile.font_files,
                        *Hostile.font_files.first(4)].map { |path| Value.new(path, path.inspect) })
      when :font_size
        choose(random, [12, 1, 40, 0, -3, 1024, 1025, 2**40, 2.5].map { |n| Value.new(n, n.inspect) })
      # A whole font's glyphs are rendered when it is loaded: no sizes that are merely slow.
      when :kit_font_size
        choose(random, [12, 1, 8, 20, 40, 0, -3, 1025, 2**40, 2.5, nil].map { |n| Value.new(n, n.inspect) })
      when :font_file
        index = random.rand(LIVE_FONTS)
        Value.new(index, index.to_s)
      when :seed
        number = random.rand(1 << 30)
        Value.new(number, number.to_s)
      when :text
        choose(random, ['AV To', '', "two\nlines", 'Wrap these few words please', "\u263A\u4E2D\u00E9", "\xFF\xFE".b,
                        'x' * 300, 42, nil].map { |t| Value.new(t, t.inspect) })
      when :char
        choose(random, ['A', "\u00E9", "\u263A", '', 'AB', nil, 65].map { |c| Value.new(c, c.inspect) })
      when :kit_scale
        choose(random, [1, 2, 0.5, 0, -1, 1000, Float::NAN].map { |n| Value.new(n, n.inspect) })
      when :wrap
        choose(random, [nil, 60, 1, 0, -5, 1e9, 'x'].map { |n| Value.new(n, n.inspect) })
      when :align
        choose(random, %i[left center right middle].map { |a| Value.new(a, a.inspect) } << Value.new(nil, 'nil'))
      when :source
        choose(random, [Value.new(nil, 'nil'), Value.new([0, 0, 1, 1], '[0, 0, 1, 1]'), Value.new([0, 0, 99, 1], '[0, 0, 99, 1]'),
                        Value.new([1, 2], '[1, 2]'), Value.new(:x, ':x')])
      when :texture_size
        choose(random, [1, 2, 3, 4, 8, 0, -1].map { |n| Value.new(n, n.to_s) })
      when :texture_format
        choose(random, [GL::RGBA, GL::ALPHA, GL::LUMINANCE_ALPHA, GL::RGB, GL::LUMINANCE, 0].map { |n| Value.new(n, n.to_s) })
      when :code_point
        choose(random, [65, 0, 32, 0x2603, 0xFFFF, 0x10FFFF, 0x110000, -1, 2**64].map { |n| Value.new(n, n.inspect) })
      when :kit_channels
        choose(random, [2, 4, 3, 0, -1, 2**40].map { |n| Value.new(n, n.to_s) })
      when :kit_colors
        colors = Array.new(sometimes(random, [0, 9, 100], random.rand(1..4))) do
          sometimes(random, [[1], [1, 0, 0, 0, 0], [Float::NAN, 0, 0], [3.5, 0, 0], nil], [random.rand.round(2), 1, 0.5, random.rand.round(2)])
        end
        Value.new(colors, colors.inspect)
      when :particle_capacity
        choose(random, [1, 10, 300, 2000, 0, -1, 2**20, 2**20 + 1, 2**40].map { |n| Value.new(n, n.inspect) })
      when :particle_count
        choose(random, [0, 1, 5, 200, 2000, -1, 1e9, Float::NAN, 2.5].map { |n| Value.new(n, n.inspect) })
      when :particle_seed
        choose(random, [0, 1, 42, -1, 2**63, 2**64 - 1, 2**64].map { |n| Value.new(n, n.inspect) })
      when :seconds
        choose(random, [0.016, 0.016, 0.1, 0, 1, 1e6, 1e308, -1, Float::NAN].map { |n| Value.new(n, n.inspect) })
      when :kit_color
        color = sometimes(random, [[1], [1, 0, 0, 0, 0], [Float::NAN, 0, 0], [1, SNEAKY, 0.5]], [random.rand.round(2), 1, 0.5, random.rand.round(2)])
        random.rand(4).zero? ? Value.new(nil, 'nil') : Value.new(color, color.inspect)
      when :any
        Hostile.pick_tagged(random, HOSTILE)
      else
        raise ArgumentError, "unknown kind #{kind}"
      end
    end
  end

  # receiver: a module (GL) or a symbol naming a pool of objects (:music). avoid: tags of
  # hostile values this row must not get. weight: how often the row is chosen, relatively.
  Row = Struct.new(:receiver, :name, :kinds, :avoid, :weight)

  def row(receiver, name, kinds, avoid: [], weight: 1) = Row.new(receiver, name, kinds, avoid, weight)
  def rows(receiver, names, kinds, **options) = names.map { |name| row(receiver, name, kinds, **options) }

  def gl_rows
    f = :float
    i = :int
    e = :enum
    [
      *rows(GL, %i[ClearIndex PointSize LineWidth ClearDepth Indexd TexCoord1d TexCoord1f PassThrough EvalCoord1d], [f]),
      *rows(GL, %i[LogicOp CullFace FrontFace DrawBuffer ReadBuffer GetDoublev RenderMode GetString DepthFunc MatrixMode ShadeModel], [e]),
      *rows(GL, %i[Enable Disable IsEnabled EnableClientState DisableClientState], [:cap], weight: 3),
      *rows(GL, %i[Clear IndexMask PushAttrib StencilMask PushClientAttrib], [:mask]),
      *rows(GL, %i[Indexi Index TexCoord1i TexCoord1s ClearStencil EvalPoint1 LoadName PushName DepthMask EdgeFlag], [i]),
      *rows(GL, %i[IsList ListBase], [:list]),
      row(GL, :CallList, [:list], weight: 4),
      row(GL, :NewList, %i[list list_mode], weight: 3),
      row(GL, :GenLists, [:count]),
      # Requests that are merely slow (billions of lists or grid points) are left out.
      row(GL, :DeleteLists, %i[list small], avoid: [:big]),
      row(GL, :Begin, [:prim], weight: 4),
      row(GL, :IsTexture, [:texture]),
      *rows(GL, %i[ClearColor ClearAccum Rotated Rotate Vertex4d Vertex4f Color4d Color4f TexCoord4d TexCoord4f RasterPos4d Rectd], [f] * 4),
      *rows(GL, %i[ColorMask Vertex4i Color4b Color4i Color4s Color4ub Color4ui Color4us TexCoord4i TexCoord4s RasterPos4i Recti], [i] * 4),
      *rows(GL, %i[Scissor Viewport], %i[int int size size]),
      *rows(GL, %i[AlphaFunc Accum LightModelf Fogf PixelTransferf PixelTransfer], [e, f]),
      row(GL, :PixelZoom, [f, f]),
      *rows(GL, %i[PixelStoref PixelStore PixelStorei], %i[pixel_store store_value], weight: 2),
      *rows(GL, %i[BlendFunc PolygonMode Hint ColorMaterial], [e, e]),
      *rows(GL, %i[LightModeli Fogi PixelTransferi], [e, i]),
      *rows(GL, %i[LineStipple EvalPoint2 Vertex2i TexCoord2i TexCoord2s RasterPos2i], [i, i]),
      *rows(GL, %i[PolygonOffset DepthRange Vertex2d Vertex2f TexCoord2d TexCoord2f RasterPos2d EvalCoord2d], [f, f]),
      *rows(GL, %i[GetPolygonStipple PopAttrib GetError Finish Flush PushMatrix PopMatrix LoadIdentity InitNames PopName PopClientAttrib], []),
      row(GL, :EndList, [], weight: 3),
      row(GL, :End, [], weight: 4),
      row(GL, :ClipPlane, %i[enum numbers]),
      *rows(GL, %i[Ortho Frustum], [f] * 6),
      *rows(GL, %i[LoadMatrix MultMatrix], [:matrix]),
      *rows(GL, %i[Scaled Scale Translated Translate Vertex3d Vertex3f Normal3d Color3d Color3f TexCoord3d TexCoord3f RasterPos3d], [f] * 3),
      *rows(GL, %i[Vertex3i Normal3i Color3i Color3s Color3ub Color3ui Color3us TexCoord3i TexCoord3s RasterPos3i], [i] * 3),
      *%i[Vertex Color TexCoord RasterPos Normal].flat_map do |name|
        [row(GL, name, [f, f]), row(GL, name, [f] * 3), row(GL, name, [f] * 4), row(GL, name, [:numbers])]
      end,
      *rows(GL, %i[Lightf Materialf TexGend TexEnvf TexParameterf TexParameter], [e, e, f]),
      *rows(GL, %i[Lighti Materiali TexGeni TexEnvi TexParameteri], [e, e, i]),
      *rows(GL, %i[Lightfv Light Material TexGen TexEnv], [e, e, :numbers]),
      *rows(GL, %i[LightModel Fog], [e, :numbers]),
      row(GL, :GetMaterial, [e, e]),
      row(GL, :StencilFunc, [e, i, :mask]),
      row(GL, :StencilOp, [e, e, e]),
      row(GL, :ReadPixels, %i[int int size size format type], weight: 2),
      row(GL, :CopyPixels, %i[int int size size enum]),
      row(GL, :GetTexImage, %i[texture_target level format type]),
      row(GL, :TexImage2D, %i[texture_target level components size size border format type pixels], weight: 2),
      row(GL, :TexSubImage2D, %i[texture_target level int int size size format type pixels]),
      row(GL, :Map1d, %i[map_target float float stride order points], weight: 2),
      row(GL, :Map2d, %i[map_target float float stride order float float stride order points], weight: 2),
      row(GL, :MapGrid1d, %i[count float float]),
      row(GL, :MapGrid2d, %i[count float float count float float]),
      row(GL, :EvalMesh1, %i[mesh small small], avoid: [:big], weight: 2),
      row(GL, :EvalMesh2, %i[mesh small small small small], avoid: [:big]),
      row(GL, :FeedbackBuffer, []), row(GL, :FeedbackBuffer, %i[count feedback_type]),
      row(GL, :SelectBuffer, []), row(GL, :SelectBuffer, [:count]),
      *rows(GL, %i[VertexPointer ColorPointer TexCoordPointer], %i[components type stride string], weight: 3),
      *rows(GL, %i[NormalPointer IndexPointer], %i[type stride string], weight: 2),
      row(GL, :EdgeFlagPointer, %i[stride string]),
      row(GL, :ArrayElement, [:index], weight: 5),
      row(GL, :DrawArrays, %i[prim index count], weight: 3),
      row(GL, :DrawElements, %i[prim count index_type string], weight: 3),
      row(GL, :InterleavedArrays, %i[interleaved stride string], weight: 2),
      row(GL, :GenTextures, [:count]),
      row(GL, :DeleteTextures, [:names]),
      row(GL, :BindTexture, %i[texture_target texture]),
      row(GL, :CopyTexImage1D, %i[texture_target level components int int size border]),
      row(GL, :CopyTexImage2D, %i[texture_target level components int int size size border]),
      row(GL, :CopyTexSubImage1D, %i[texture_target level int int int size]),
      row(GL, :CopyTexSubImage2D, %i[texture_target level int int int int size size]),
    ]
  end

  def nb_rows
    [
      # The screen is opened again and again, now and then at sizes no display has.
      row(NB, :open_screen, %i[screen screen settings], weight: 2),
      *rows(NB, %i[swap_buffers clear_screen screen_w screen_h native_w native_h], []),
      *rows(NB, %i[show_mouse= grab_mouse=], [:bool]),
      row(NB, :set_gamma, %i[gamma gamma gamma]),
      row(NB, :clear_color, %i[color color color color]),
      row(NB, :exit, [], weight: 0.2),
      row(NB, :load_vorbis, [:ogg]),
      *rows(NB::Event, %i[each dequeue_events], []),
      *rows(NB::Image, NB::Image.singleton_methods(false).grep(/\Aload_png/), [:png]),
      row(NB::Image, :screen_shot, [:out_file]),
      row(NB::Image, :get_screen, []),
      row(NB::Music, :new, %i[ogg bool]),
      *rows(:music, %i[play stop pause resume], []),
      row(:music, :volume=, [:color]),
      row(GC, COMPACTION ? :compact : :start, [], weight: 0.5),
      row(GC, :start, [], weight: 0.5),
    ]
  end

  # The kit's native help: quads drawn at once, sprite batches, particles and font faces.
  def kit_rows
    f = :float
    [
      row(NimbrelKit::TexturePart, :new, [f, f, :kit_coords]),
      row(NimbrelKit, :draw_part, [:texture, :part, f, f]),
      row(NimbrelKit, :draw_placed, [:texture, :part, f, f, f, f, f, :kit_origin, :kit_color, :kit_blend]),
      row(NimbrelKit, :draw_rect, [f, f, f, f, f, :kit_origin, :kit_color, :kit_blend]),
      row(NimbrelKit::Quads, :new, []),
      row(NimbrelKit, :premultiply, %i[pixels kit_channels]),
      row(NimbrelKit, :alpha_to_white, %i[pixels]),
      row(NimbrelKit, :attach_machinery, %i[any any], weight: 0.3),
      row(NimbrelKit, :machinery, %i[any], weight: 0.3),
      row(:quads, :add, [f, f, :part, :kit_color], weight: 3),
      row(:quads, :add_placed, [f, f, :part, :kit_color, f, f, f, :kit_origin], weight: 2),
      row(:quads, :draw, %i[texture kit_blend], weight: 2),
      *rows(:quads, %i[clear size], [], weight: 0.5),
      row(NimbrelKit::Particles, :new, %i[particle_capacity particle_seed], weight: 0.3),
      row(:particles, :configure, [f] * 13, weight: 2),
      row(:particles, :move_to, [f, f]),
      row(:particles, :colors=, [:kit_colors]),
      row(:particles, :sizes=, [:numbers]),
      row(:particles, :capacity=, [:particle_capacity], weight: 0.3),
      row(:particles, :seed=, [:particle_seed], weight: 0.3),
      row(:particles, :active=, [:bool], weight: 0.3),
      row(:particles, :emit, [:particle_count], weight: 2),
      row(:particles, :update, [:seconds], weight: 2),
      row(:particles, :draw, %i[texture part kit_blend], weight: 2),
      *rows(:particles, %i[active? clear size], [], weight: 0.3),
      *rows(:particles, %i[dup clone], [], weight: 0.1),
      row(NimbrelTrueType::Face, :new, %i[font_path font_size], weight: 0.3),
      row(:face, :glyph, [:code_point], weight: 2),
      row(:face, :kerning, %i[code_point code_point], weight: 2),
      row(:face, :metrics, [], weight: 0.3),
      *rows(:face, %i[dup clone], [], weight: 0.2),
      row(Hostile, :damage_font_file, %i[font_file seed]),
    ]
  end

  # The kit's Ruby on top of its native help: fonts (outline ones from the run's font files),
  # textures and sprite batches. Keyword options go through Hostile's helpers below.
  def kit_ruby_rows
    f = :float
    [
      row(Hostile, :font_load, %i[font_path kit_font_size], weight: 0.3),
      row(Hostile, :font_default, [:kit_font_size], weight: 0.2),
      row(:font, :draw, %i[text float float]),
      row(Hostile, :font_draw, %i[font text float float kit_color kit_scale kit_origin kit_blend align wrap], weight: 2),
      row(:font, :width, [:text], weight: 2),
      row(Hostile, :font_width, %i[font text kit_scale wrap]),
      row(:font, :height, [:text]),
      row(:font, :wrap, %i[text wrap]),
      row(:font, :glyph, [:char]),
      *rows(:font, %i[texture line_height], [], weight: 0.2),
      row(Hostile, :texture_new, %i[pixels texture_size texture_size texture_format], weight: 0.5),
      *rows(:texture, %i[id deleted? premultiplied use full width height stored_width stored_height smooth], [], weight: 0.1),
      row(:texture, :delete, [], weight: 0.2),
      row(:texture, :region, %i[texture_size texture_size texture_size texture_size]),
      row(:texture, :region_for, [:source]),
      row(:texture, :grid, %i[texture_size texture_size], weight: 0.2),
      row(Hostile, :texture_grid_cell, %i[texture texture_size texture_size int int]),
      row(:texture, :draw, [f, f]),
      row(Hostile, :texture_draw, %i[texture float float float kit_scale kit_color source kit_origin kit_blend]),
      row(Hostile, :batch_new, [:texture], weight: 0.5),
      row(Hostile, :batch_add, %i[batch float float float kit_scale kit_color source kit_origin], weight: 3),
      row(:batch, :add, [f, f], weight: 2),
      row(:batch, :draw, [], weight: 2),
      *rows(:batch, %i[clear size empty? texture], [], weight: 0.3),
    ]
  end

  def glu_rows
    f = :float
    [
      *rows(GLU, %i[NewNurbsRenderer NewQuadric], [], weight: 0.5),
      row(GLU, :NewTess, []),
      row(GLU, :DeleteNurbsRenderer, [:nurbs], weight: 0.2),
      row(GLU, :DeleteQuadric, [:quadric], weight: 0.2),
      row(GLU, :DeleteTess, [:tess], weight: 0.3),
      row(GLU, :NurbsProperty, %i[nurbs glu_enum float]),
      row(GLU, :GetNurbsProperty, %i[nurbs glu_enum]),
      *rows(GLU, %i[BeginCurve EndCurve BeginSurface EndSurface BeginTrim EndTrim], [:nurbs]),
      row(GLU, :TessCallback, %i[tess tess_callback procedure], weight: 3),
      row(GLU, :TessProperty, %i[tess tess_property float]),
      row(GLU, :GetTessProperty, %i[tess tess_property]),
      row(GLU, :TessNormal, [:tess, f, f, f]),
      row(GLU, :TessBeginPolygon, %i[tess datum], weight: 2),
      *rows(GLU, %i[TessBeginContour TessEndContour TessEndPolygon], [:tess], weight: 2),
      row(GLU, :TessVertex, %i[tess numbers datum], weight: 6),
      *rows(GLU, %i[BeginPolygon EndPolygon], [:tess]),
      row(GLU, :NextContour, %i[tess glu_enum]),
      *rows(GLU, %i[QuadricNormals QuadricOrientation QuadricDrawStyle], %i[quadric glu_enum]),
      row(GLU, :QuadricTexture, %i[quadric int]),
      # Stacks and loops as large as a script may ask for are merely slow.
      row(GLU, :Cylinder, [:quadric, f, f, f, :slices, :stacks], avoid: [:big]),
      row(GLU, :Disk, [:quadric, f, f, :slices, :stacks], avoid: [:big]),
      row(GLU, :PartialDisk, [:quadric, f, f, :slices, :stacks, f, f], avoid: [:big]),
      row(GLU, :Sphere, [:quadric, f, :slices, :stacks], avoid: [:big]),
      row(GLU, :LookAt, [f] * 9),
      *rows(GLU, %i[Ortho2D Perspective], [f] * 4),
      *[[f, f], [f] * 3, [f] * 4, [f, f, f, f, :numbers]].map { |kinds| row(GLU, :PickMatrix, kinds) },
      *%i[Project UnProject].flat_map do |name|
        [row(GLU, name, [f] * 3), row(GLU, name, [f] * 5), row(GLU, name, [f, f, f, :matrix, :matrix, :numbers])]
      end,
      row(GLU, :Build2DMipmaps, %i[texture_target components size size format type pixels], weight: 2),
      *rows(GLU, %i[ErrorString GetString], [:glu_enum]),
      row(Hostile, :resume_continuation, [], weight: 0.5),
    ]
  end

  def al_rows
    f = :float
    e = :al_enum
    [
      *rows(AL, %i[Enable Disable IsEnabled GetString GetBoolean GetInteger GetDouble], [e]),
      row(AL, :GetError, []),
      row(AL, :Listenerf, [e, f]),
      row(AL, :Listeneri, [e, :int]),
      row(AL, :Listener3f, [e, f, f, f]),
      row(AL, :Listenerfv, [e, :numbers]),
      *rows(AL, %i[GetListeneri GetListenerf GetListener3f], [e]),
      *rows(AL, %i[GenSources GenBuffers], [:count]),
      row(AL, :DeleteSources, [:source_names], weight: 0.5),
      row(AL, :DeleteBuffers, [:buffer_names], weight: 0.5),
      row(AL, :IsSource, [:source]),
      row(AL, :IsBuffer, [:buffer]),
      row(AL, :Sourcei, %i[source source_param buffer], weight: 2),
      row(AL, :Sourcei, [:source, e, :int]),
      row(AL, :Sourcef, [:source, e, f]),
      row(AL, :Source3f, [:source, e, f, f, f]),
      row(AL, :Sourcefv, [:source, e, :numbers]),
      *rows(AL, %i[GetSourcei GetSourcef], [:source, e]),
      *rows(AL, %i[SourcePlay SourcePause SourceRewind SourceStop], [:source], weight: 1.5),
      row(AL, :BufferData, %i[buffer al_format string data_size frequency], weight: 2),
      *rows(AL, %i[GetBufferi GetBufferf], [:buffer, e]),
      *rows(AL, %i[SourceQueueBuffers SourceUnqueueBuffers], %i[source buffer_names], weight: 2),
      *rows(AL, %i[DopplerFactor DopplerVelocity], [f]),
      row(AL, :DistanceModel, [e]),
    ]
  end

  # Devices and contexts are opened, created, switched, destroyed and closed, the start-up pair
  # among them (its handles come from GetCurrentContext and GetContextsDevice).
  def alc_rows
    [
      row(ALC, :CreateContext, %i[device attributes], weight: 0.5),
      row(ALC, :MakeContextCurrent, [:context], weight: 2),
      *rows(ALC, %i[ProcessContext SuspendContext], [:context]),
      row(ALC, :DestroyContext, [:context], weight: 0.2),
      row(ALC, :GetError, [:device]),
      row(ALC, :GetCurrentContext, [], weight: 2),
      row(ALC, :OpenDevice, [:device_name], weight: 0.3),
      row(ALC, :CloseDevice, [:device], weight: 0.1),
      row(ALC, :GetContextsDevice, [:context], weight: 2),
      row(ALC, :GetString, %i[device alc_enum]),
      row(ALC, :GetIntegerv, %i[device alc_enum count]),
    ]
  end

  # Rows of every module the test covers; a script function without a row fails the run.
  def all_rows = gl_rows + nb_rows + glu_rows + al_rows + alc_rows + kit_rows + kit_ruby_rows

  # NIMBREL_HOSTILE_ONLY=kit: the kit's modules, its Ruby and the calls that meet them most
  # (ending SDL, compaction, the screen), for a run that spends every call there.
  def kit_only_rows
    kit_rows + kit_ruby_rows +
      nb_rows.select { |r| r.receiver == GC || (r.receiver == NB && %i[exit clear_screen swap_buffers].include?(r.name)) } +
      gl_rows.select { |r| %i[Begin End DeleteTextures EnableClientState PushClientAttrib PopClientAttrib].include?(r.name) }
  end

  COVERED = {
    GL => -> { GL.singleton_methods(false) },
    NB => -> { NB.singleton_methods(false) },
    NB::Event => -> { NB::Event.singleton_methods(false) },
    NB::Image => -> { NB::Image.singleton_methods(false) - Struct.new(:a).singleton_methods(false) },
    :music => -> { NB::Music.public_instance_methods(false) },
    GLU => -> { GLU.singleton_methods(false) },
    AL => -> { AL.singleton_methods(false) },
    ALC => -> { ALC.singleton_methods(false) },
    NimbrelKit => -> { NimbrelKit.singleton_methods(false) },
    :quads => -> { NimbrelKit::Quads.public_instance_methods(false) },
    :particles => -> { NimbrelKit::Particles.public_instance_methods(false) },
    :face => -> { NimbrelTrueType::Face.public_instance_methods(false) },
    :font => -> { Nimbrel::Font.public_instance_methods(false) },
    :texture => -> { Nimbrel::Texture.public_instance_methods(false) },
    :batch => -> { Nimbrel::SpriteBatch.public_instance_methods(false) },
  }.freeze

  def missing_rows(rows)
    COVERED.flat_map do |receiver, names|
      (names.call - rows.select { |r| r.receiver == receiver }.map(&:name)).map { |name| "#{receiver}.#{name}" }
    end
  end

  def png_files = @png_files ||= Dir[File.join(ENV.fetch('NIMBREL_TESTDATA'), 'png', '**', '*.png')].sort + ['no-such.png', '.']
  # Music: a short piece mostly, then files that cannot be played (missing, a folder, empty,
  # not Ogg Vorbis) and damaged ones, which play as far as their data allows.
  def ogg_files
    @ogg_files ||= begin
      dir = ENV.fetch('NIMBREL_HOSTILE_MUSIC_DIR')
      %w[short short short short truncated holed empty notvorbis].map { |name| File.join(dir, "#{name}.ogg") } +
        [File.join(dir, 'missing.ogg'), dir]
    end
  end

  # Objects and names the calls made, for later calls to use: at most this many of each.
  POOL_LIMITS = { music: 8, quads: 4, particles: 3, part: 4, face: 3, nurbs: 3, tess: 3, quadric: 3, device: 3, context: 5,
                  source: 24, buffer: 24, font: 3, texture: 4, batch: 3 }.freeze
  KEPT_CLASSES = { NB::Music => :music, Nurbs => :nurbs, Tess => :tess, Quadric => :quadric,
                   ALC::ALCdevice => :device, ALC::ALCcontext => :context, NimbrelKit::Quads => :quads,
                   NimbrelKit::Particles => :particles, NimbrelKit::TexturePart => :part, NimbrelTrueType::Face => :face,
                   Nimbrel::Font => :font, Nimbrel::Texture => :texture, Nimbrel::SpriteBatch => :batch }.freeze

  def pool(kind) = (@pools ||= Hash.new { |pools, key| pools[key] = [] })[kind]
  # Devices and contexts the run opened or created itself (not the start-up pair).
  def own_handles = @own_handles ||= {}.compare_by_identity

  # An object of the kind, now and then one of another kind: every function checks its objects.
  def object_from_pool(random, kind)
    kind = KEPT_CLASSES.values.sample(random: random) if random.rand(12).zero?
    objects = pool(kind)
    return Value.new(nil, 'nil') if objects.empty?
    index = random.rand(objects.size)
    Value.new(objects[index], "Hostile.pool(#{kind.inspect})[#{index}]")
  end

  # A source or buffer name made by the run, or a small number: the music's own sources and
  # buffers are among those.
  def name_from_pool(random, kind)
    names = pool(kind)
    names.empty? || random.rand(4).zero? ? random.rand(0..40) : names[random.rand(names.size)]
  end

  def keep(name, result)
    kind = KEPT_CLASSES[result.class]
    # The kit's draw and add return their receiver: kept once.
    return if %i[font texture batch].include?(kind) && pool(kind).any? { |kept| kept.equal?(result) }
    if kind
      own_handles[result] = true if %i[OpenDevice CreateContext].include?(name)
      add_to_pool(kind, [result])
    elsif %i[GenSources GenBuffers].include?(name) && result.is_a?(Array)
      add_to_pool(name == :GenSources ? :source : :buffer, result)
    end
  end

  # What leaves a pool is released if the run made it, so that devices (each with a mixer
  # thread), contexts, sources and buffers do not pile up over a long run.
  def add_to_pool(kind, items)
    objects = pool(kind)
    objects.concat(items)
    excess = objects.shift([objects.size - POOL_LIMITS.fetch(kind), 0].max)
    case kind
    when :source then AL.DeleteSources(excess)
    when :buffer then AL.DeleteBuffers(excess)
    when :device then excess.each { |device| ALC.CloseDevice(device) if own_handles.delete(device) }
    when :context then excess.each { |context| ALC.DestroyContext(context) if own_handles.delete(context) }
    when :texture then excess.each(&:delete)
    when :font then excess.each { |font| font.texture.delete unless Nimbrel::Font.default.equal?(font) }
    end
  rescue *ACCEPTED
    nil
  end

  # Calls made before the first NB.exit (from a row or from a conversion): the calls that met
  # a live OpenGL context. nil while SDL still runs.
  attr_reader :calls_before_exit

  def setup
    make_font_files
    NB.open_screen(64, 64, {})
    @calls_before_exit = nil
    NB.singleton_class.prepend(Module.new do
      def exit(*args)
        Hostile.instance_exec { @calls_before_exit ||= @made }
        super(*args)
      end
    end)
  end

  def delete_glu_object(object)
    case object
    when Nurbs then GLU.DeleteNurbsRenderer(object)
    when Tess then GLU.DeleteTess(object)
    when Quadric then GLU.DeleteQuadric(object)
    end
  rescue *ACCEPTED
    nil
  end

  DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
  # Other fonts a damaged file may become.
  OTHER_FONTS = %w[DejaVuSans-Bold.ttf DejaVuSerif.ttf DejaVuSansMono.ttf].map { |name| File.join(File.dirname(DEJAVU), name) }
                                                                           .select { |path| File.exist?(path) }.freeze
  # Font files that faces and fonts are loaded from and that the run then damages, replaces or
  # removes (damage_font_file), and files that are not font files at all.
  LIVE_FONTS = 4
  FONT_DIR = 'hostile-fonts'

  def font_files
    @font_files ||= Array.new(LIVE_FONTS) { |i| File.join(FONT_DIR, "live#{i}.ttf") } +
                    %w[pipe.ttf folder.ttf huge.ttf empty.ttf].map { |name| File.join(FONT_DIR, name) } +
                    ['/dev/null', '/dev/zero']
  end

  def make_font_files
    FileUtils.rm_rf(FONT_DIR)
    FileUtils.mkdir_p(File.join(FONT_DIR, 'folder.ttf'))
    font_files.first(LIVE_FONTS).each { |path| FileUtils.cp(DEJAVU, path) }
    make_pipe(File.join(FONT_DIR, 'pipe.ttf'))
    File.open(File.join(FONT_DIR, 'huge.ttf'), 'w') { |file| file.truncate(65 << 20) } # sparse
    File.binwrite(File.join(FONT_DIR, 'empty.ttf'), '')
  end

  # A page's file system has no named pipes: there the file is missing instead.
  def make_pipe(path)
    File.mkfifo(path)
  rescue Errno::EPERM, NotImplementedError
    nil
  end

  def next_damage = @damages = (@damages || 0) + 1

  # Changes live font file `index` in place (the same file, as a program rewriting it would):
  # back to the font, cut short, bytes flipped or zeroed, another font, noise, removed, or a
  # named pipe or folder in its place.
  def damage_font_file(index, seed)
    random = Random.new(seed)
    path = font_files[index % LIVE_FONTS]
    font = File.binread(DEJAVU)
    FileUtils.rm_rf(path) unless File.file?(path) # writing to a named pipe would wait for a reader
    regular = File.file?(path)
    case seed % 9
    when 0 then File.binwrite(path, font)
    when 1 then regular ? File.truncate(path, random.rand(File.size(path) + 1)) : File.binwrite(path, font[0, random.rand(font.size)])
    when 2
      File.binwrite(path, font) unless regular
      File.open(path, 'r+b') do |file|
        random.rand(1..64).times { file.pwrite(random.bytes(1), random.rand([file.size, 1].max)) }
      end
    when 3
      start = random.rand(font.size)
      File.binwrite(path, font.byteslice(0, start) + "\0".b * random.rand(1..4096) + font.byteslice(start..))
    when 4 then File.binwrite(path, File.binread(OTHER_FONTS.empty? ? DEJAVU : OTHER_FONTS[random.rand(OTHER_FONTS.size)]))
    when 5 then File.binwrite(path, random.bytes(random.rand(0..70_000)))
    when 6 then FileUtils.rm_rf(path)
    when 7
      FileUtils.rm_rf(path)
      make_pipe(path)
    else
      FileUtils.rm_rf(path)
      Dir.mkdir(path)
    end
    path
  end

  # Opens the run's native objects again and copies them into one another, whichever call is
  # being converted for.
  def reopen_objects
    faces = pool(:face)
    faces.each_with_index do |face, i|
      [-> { face.send(:initialize, font_files[i % LIVE_FONTS], 12) }, -> { face.send(:initialize_copy, faces[i - 1]) },
       -> { faces[i - 1] = face.dup }].each do |step|
        step.call
      rescue *ACCEPTED
        nil
      end
    end
    pool(:part).each_with_index do |part, i|
      part.send(:initialize, i * 3.5, 2, ([0.25] * 8).pack('f8'))
    rescue *ACCEPTED
      nil
    end
    pool(:quads).each_with_index do |quads, i|
      quads.send(:initialize_copy, pool(:quads)[i - 1])
    rescue *ACCEPTED
      nil
    end
    pool(:particles).each_with_index do |particles, i|
      [-> { particles.send(:initialize, 4, i) }, -> { particles.send(:initialize_copy, pool(:particles)[i - 1]) }].each do |step|
        step.call
      rescue *ACCEPTED
        nil
      end
    end
    pool(:music).each do |music|
      music.send(:initialize, ogg_files.first, false)
    rescue *ACCEPTED
      nil
    end
    # Objects with no initialize of their own: Object's, which must leave the native part alone.
    %i[nurbs tess quadric device context].each do |kind|
      pool(kind).each_with_index do |object, i|
        object.send(:initialize_copy, pool(kind)[i - 1])
        object.send(:initialize)
      rescue *ACCEPTED
        nil
      end
    end
  end

  # The kit's calls with keyword options.
  def font_load(path, size) = Nimbrel::Font.load(path, size: size)
  def font_default(size) = size.nil? ? Nimbrel::Font.default : Nimbrel::Font.default(size: size)

  def font_draw(font, text, x, y, color, scale, origin, blend, align, wrap)
    font.draw(text, x, y, color: color, scale: scale, origin: origin, blend: blend, align: align, wrap: wrap)
  end

  def font_width(font, text, scale, wrap) = font.width(text, scale: scale, wrap: wrap)
  def texture_new(data, width, height, format) = Nimbrel::Texture.from_pixels(data, width, height, format: format)

  def texture_draw(texture, x, y, angle, scale, color, source, origin, blend)
    texture.draw(x, y, angle: angle, scale: scale, color: color, source: source, origin: origin, blend: blend)
  end

  def texture_grid_cell(texture, width, height, column, row) = texture.grid(width, height)[column, row]

  def batch_new(texture) = Nimbrel::SpriteBatch.new(texture)

  def batch_add(batch, x, y, angle, scale, color, source, origin)
    batch.add(x, y, angle: angle, scale: scale, color: color, source: source, origin: origin)
  end

  def close_own_handles
    (pool(:context) + pool(:device)).each do |handle|
      next unless own_handles.delete(handle)
      handle.is_a?(ALC::ALCcontext) ? ALC.DestroyContext(handle) : ALC.CloseDevice(handle)
    rescue *ACCEPTED
      nil
    end
  end

  # Calls the continuation a tessellator procedure took last. It brings back the stack of the
  # call in which it was taken, GLU's frames included, and the engine must refuse to return
  # into those: the refusal is raised there, and `call` there comes back here with it.
  def resume_continuation
    kept = CONTINUATIONS.last or return
    back = callcc { |k| k }
    if back.is_a?(Continuation)
      @resumed_from = back
      begin
        kept.call(:resumed)
      rescue Exception # refused where it was called: nothing to come back to
        @resumed_from = nil
        raise
      end
    end
    raise back if back.is_a?(Exception)
    raise Exception, 'a continuation resumed a tessellator procedure and GLU went on'
  end

  # In a call brought back by resume_continuation: back to where it was called.
  def return_to_resume(outcome)
    back = @resumed_from or return
    @resumed_from = nil
    back.call(outcome)
  end

  # Functions whose order matters to the state the bindings check against: phases of calls to
  # GL's alone, and phases of calls to the tessellators' and sound's alone, with few hostile
  # values, alternate with phases of calls to everything.
  STATEFUL = %i[NewList EndList CallList Enable Disable EnableClientState DisableClientState Begin
                End ArrayElement DrawArrays DrawElements VertexPointer ColorPointer NormalPointer
                TexCoordPointer IndexPointer EdgeFlagPointer InterleavedArrays PushClientAttrib
                PopClientAttrib PixelStorei PixelStore ReadPixels TexImage2D TexSubImage2D
                GetTexImage GetPolygonStipple Map1d Map2d MapGrid1d MapGrid2d EvalMesh1 EvalMesh2
                EvalCoord1d EvalPoint1 FeedbackBuffer SelectBuffer RenderMode Vertex2f
                get_screen screen_shot compact draw_part draw_placed draw_rect draw].freeze
  TESS_AND_SOUND_STATEFUL = %i[NewTess TessCallback TessBeginPolygon TessBeginContour TessVertex
                               TessEndContour TessEndPolygon BeginPolygon NextContour EndPolygon
                               DeleteTess GenSources GenBuffers BufferData SourceQueueBuffers
                               SourceUnqueueBuffers SourcePlay SourceStop Sourcei
                               MakeContextCurrent GetCurrentContext GetContextsDevice
                               CreateContext new play stop compact].freeze
  SOUND_AND_GLU = [GLU, AL, ALC, NB::Music, :music, GC].freeze
  PHASE = 300

  # NB.exit ends SDL for good (nothing opens it again): values and calls that end it come only
  # in the last stretch of a run, this share of it. With 0.1 (the default) OpenGL keeps its
  # context for nine tenths of the run; with 1 they come from the start and most calls meet
  # no context.
  EXIT_STRETCH = Float(ENV.fetch('NIMBREL_HOSTILE_EXIT_STRETCH', '0.1'))

  # Functions a run leaves out, as "GL.NewList" (NIMBREL_HOSTILE_LEAVE_OUT, separated by commas).
  LEFT_OUT = ENV.fetch('NIMBREL_HOSTILE_LEAVE_OUT', '').split(',').freeze
  # The rows a run is limited to: all of them, or "kit" (see kit_only_rows).
  ONLY = ENV.fetch('NIMBREL_HOSTILE_ONLY', 'all')

  def phase_table(rows) = [rows, rows.map(&:weight), rows.sum(&:weight)]

  # Tables to pick rows from, in turn, each without and with the rows that end SDL.
  def phase_tables(rows)
    tables = [
      rows,
      rows.select { |r| STATEFUL.include?(r.name) && !SOUND_AND_GLU.include?(r.receiver) },
      rows.select { |r| TESS_AND_SOUND_STATEFUL.include?(r.name) && SOUND_AND_GLU.include?(r.receiver) },
    ]
    # A limited run has few rows of the later phases: it keeps the phases that have enough.
    tables = tables.select { |phase_rows| phase_rows.size >= 8 }
    tables.map { |phase_rows| [phase_table(phase_rows.reject { |r| r.receiver == NB && r.name == :exit }), phase_table(phase_rows)] }
  end

  # Runs calls until `calls` are made or `seconds` have passed; returns the number made and the
  # count of each exception class met.
  def run(seed:, calls:, seconds:, trace: nil)
    rows = all_rows
    missing = missing_rows(rows)
    raise "no hostile-call row for #{missing.join(', ')}" unless missing.empty?
    rows = kit_only_rows if ONLY == 'kit'
    rows = rows.reject { |r| LEFT_OUT.include?("#{r.receiver}.#{r.name}") }
    random = Random.new(seed)
    phases = phase_tables(rows)
    started = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    deadline = started + seconds
    exits_from_call = calls - (calls * EXIT_STRETCH).ceil
    exits_from_time = started + seconds * (1 - EXIT_STRETCH)
    made = @made = 0
    exceptions = Hash.new(0)
    @exits_allowed = false
    setup
    trace&.puts "Hostile.setup"
    while made < calls && (now = Process.clock_gettime(Process::CLOCK_MONOTONIC)) < deadline
      @exits_allowed ||= made >= exits_from_call || now >= exits_from_time
      phase = (made / PHASE) % phases.size
      chosen = pick_row(random, *phases[phase][@exits_allowed ? 1 : 0])
      receiver, receiver_source = receiver_of(random, chosen)
      next unless receiver
      args = arguments(random, chosen, hostile_one_in: phase.zero? ? 5 : 25)
      trace&.puts "Hostile.call(#{receiver_source}, #{chosen.name.inspect}#{args.map { |a| ", #{a.source}" }.join})"
      error = call(receiver, chosen.name, *args.map(&:value))
      exceptions[error.class] += 1 if error
      made = @made += 1
    end
    [made, exceptions]
  end

  def pick_row(random, rows, weights, total)
    point = random.rand * total
    rows.each_with_index do |r, index|
      point -= weights[index]
      return r if point <= 0
    end
    rows.last
  end

  def receiver_of(random, chosen)
    kind = chosen.receiver
    return [kind, kind.inspect] unless kind.is_a?(Symbol)
    return nil if pool(kind).empty?
    index = random.rand(pool(kind).size)
    [pool(kind)[index], "Hostile.pool(#{kind.inspect})[#{index}]"]
  end

  def arguments(random, chosen, hostile_one_in:)
    kinds = chosen.kinds.dup
    # Now and then one argument too many or too few.
    if random.rand(40).zero?
      random.rand(2).zero? || kinds.empty? ? kinds << :any : kinds.pop
    end
    kinds.map do |kind|
      random.rand(hostile_one_in).zero? ? pick_tagged(random, HOSTILE, chosen.avoid) : Kinds.value(random, kind)
    end
  end

  # A value of the list whose tags are neither in `avoid` nor avoided for the whole run now.
  def pick_tagged(random, list, avoid = [])
    avoid += [:exits] unless @exits_allowed
    loop do
      value, tags = list[random.rand(list.size)]
      return value if (avoid & tags).empty?
    end
  end

  # One call; returns the accepted exception it raised, if any. A procedure may throw out of
  # the call (through GLU's frames).
  def call(receiver, name, *args)
    catch(:hostile) do
      if receiver == NB::Event
        receiver.public_send(name) { |event| event }
      else
        keep(name, receiver.public_send(name, *args))
      end
    end
    return_to_resume(:went_on)
    nil
  rescue *ACCEPTED => e
    return_to_resume(e)
    e
  end
end
