module Nimbrel
  # An emitter of particles, moved, aged and drawn by native code: sparks, smoke, trails,
  # explosions. Each particle starts at the emitter (or somewhere in its +area+), flies off in
  # +direction+ (degrees, counter-clockwise from the right) give or take half the +spread+,
  # at a +speed+ in pixels a second, falls with +gravity+, and lives +lifetime+ seconds, its
  # colour and size going through +colors+ and +sizes+ along the way. Drawn with one texture
  # or region (each particle centred on its place, its size a factor of the image's), or as
  # squares of +sizes+ pixels without one.
  #
  #   sparks = Nimbrel::Particles.new(spark_texture, x: 320, y: 240, rate: 200, lifetime: 0.5..1.5,
  #                                   speed: 40..120, spread: 360, gravity: [0, -100],
  #                                   colors: [[1, 0.9, 0.3], [1, 0.2, 0, 0]], sizes: [1, 0.3], blend: :add)
  #   sparks.update(dt)     # in Game#update
  #   sparks.draw           # in Game#draw
  #
  # Every setting has a writer (sparks.rate = 0, sparks.colors = [...]) that checks it as new
  # does. The same seed and the same updates give the same particles.
  class Particles
    MAX = 1 << 20
    STOPS = 8

    attr_reader :image, :max, :seed, :blend, :x, :y, :rate, :lifetime, :speed, :direction, :spread, :gravity,
                :area, :colors, :sizes

    def initialize(image = nil, max: 1000, seed: 0, blend: :alpha, x: 0, y: 0, rate: 0, lifetime: 1, speed: 0,
                   direction: 90, spread: 0, gravity: [0, 0], area: [0, 0], colors: [Color::WHITE], sizes: [1],
                   active: true)
      @native = NimbrelKit::Particles.new(checked_max(max), checked_seed(seed))
      @max = max
      @seed = seed
      self.image = image
      self.blend = blend
      @x, @y = number(:x, x), number(:y, y)
      @rate = at_least_zero(:rate, rate)
      @lifetime = checked_range(:lifetime, lifetime, positive: true)
      @speed = checked_range(:speed, speed)
      @direction = number(:direction, direction)
      @spread = at_least_zero(:spread, spread)
      @gravity = pair(:gravity, gravity)
      @area = pair(:area, area, at_least_zero: true)
      configure
      self.colors = colors
      self.sizes = sizes
      @native.active = active
    end

    # A Texture, a Region of one, or nil (untextured squares).
    def image=(image)
      case image
      when nil then @texture = @part = nil
      when Texture then @texture, @part = image, image.full.part
      when Region then @texture, @part = image.texture, image.part
      else raise TypeError, "particles are drawn with a Texture, a Region or nil, not #{image.class}"
      end
      @image = image
    end

    def blend=(blend)
      raise ArgumentError, "blend is one of #{BLENDS.map(&:inspect).join(', ')}, not #{blend.inspect}" unless BLENDS.include?(blend)
      @blend = blend
    end

    def max=(max)
      @native.capacity = checked_max(max)
      @max = max
    end

    # Starts the random numbers again from +seed+ (an Integer).
    def seed=(seed)
      @native.seed = checked_seed(seed)
      @seed = seed
    end

    # Places the emitter at once (nothing is thrown along the way); see move_to for a motion.
    def x=(x)
      set(:@x, number(:x, x))
    end

    def y=(y)
      set(:@y, number(:y, y))
    end

    # Particles a second while the emitter is active.
    def rate=(rate)
      set(:@rate, at_least_zero(:rate, rate))
    end

    # Seconds: a number, or a Range (each particle's at random in it).
    def lifetime=(lifetime)
      set(:@lifetime, checked_range(:lifetime, lifetime, positive: true))
    end

    # Pixels a second: a number or a Range.
    def speed=(speed)
      set(:@speed, checked_range(:speed, speed))
    end

    def direction=(direction)
      set(:@direction, number(:direction, direction))
    end

    # Degrees: each particle flies within direction +- spread / 2 (360: every way).
    def spread=(spread)
      set(:@spread, at_least_zero(:spread, spread))
    end

    # [x, y] in pixels a second, a second.
    def gravity=(gravity)
      set(:@gravity, pair(:gravity, gravity))
    end

    # [width, height] of a rectangle centred on the emitter that particles start in.
    def area=(area)
      set(:@area, pair(:area, area, at_least_zero: true))
    end

    # 1 to 8 colours spread evenly over a particle's life, blended from one to the next.
    def colors=(colors)
      unless colors.is_a?(Array) && colors.size.between?(1, STOPS) && colors.all?(Array)
        raise ArgumentError, "colors is a list of 1 to #{STOPS} colours ([[1, 1, 1], [1, 0, 0, 0]]), not #{colors.inspect}"
      end
      @native.colors = colors
      @colors = colors
    end

    # 1 to 8 sizes (factors of the image's size; pixels without an image) over a life, or one.
    def sizes=(sizes)
      list = sizes.is_a?(Numeric) ? [sizes] : sizes
      unless list.is_a?(Array) && list.size.between?(1, STOPS) && list.all? { |s| finite?(s) && s >= 0 }
        raise ArgumentError, "sizes is a number or a list of 1 to #{STOPS} numbers, 0 or more, not #{sizes.inspect}"
      end
      @native.sizes = list
      @sizes = list
    end

    # Moves the emitter to (x, y); particles the next update throws start along the way, so a
    # moving emitter leaves an even trail. Those already thrown stay where they are.
    def move_to(x, y)
      @native.move_to(x, y)
      @x, @y = x, y
      self
    end

    # Throws +count+ particles now, whatever the rate (a burst); returns how many there was
    # room for.
    def emit(count)
      raise ArgumentError, "emit takes a whole number of particles, 0 or more, not #{count.inspect}" unless count.is_a?(Integer) && count >= 0
      @native.emit(count)
    end

    # Ages and moves every particle by +dt+ seconds, drops those whose life is over, and throws
    # what the rate owes for the time (no more than +max+ are alive at once).
    def update(dt)
      @native.update(dt)
      self
    end

    # Draws every particle, the oldest first, blended as +blend+ says (see BLENDS).
    def draw
      @native.draw(@texture&.id, @part, @blend)
      self
    end

    # The emitter throws particles at its rate (the default).
    def start
      @native.active = true
      self
    end

    # The emitter throws no more (but what emit throws); those alive live on.
    def stop
      @native.active = false
      self
    end

    def active?
      @native.active?
    end

    # Particles alive.
    def count
      @native.size
    end
    alias size count

    def empty?
      @native.size.zero?
    end

    # Drops every particle.
    def clear
      @native.clear
      self
    end

    private

    def set(variable, value)
      instance_variable_set(variable, value)
      configure
      value
    end

    def configure
      @native.configure(@x, @y, @area[0], @area[1], @rate, @lifetime[0], @lifetime[1], @speed[0], @speed[1],
                        @direction, @spread, @gravity[0], @gravity[1])
    end

    def finite?(value)
      value.is_a?(Numeric) && value.real? && value.finite?
    end

    def number(name, value)
      raise ArgumentError, "#{name} is a finite number, not #{value.inspect}" unless finite?(value)
      value
    end

    def at_least_zero(name, value)
      raise ArgumentError, "#{name} is a finite number, 0 or more, not #{value.inspect}" unless finite?(value) && value >= 0
      value
    end

    # [low, high] from a number or a Range.
    def checked_range(name, value, positive: false)
      low, high = value.is_a?(Range) ? [value.begin, value.end] : [value, value]
      unless finite?(low) && finite?(high) && low <= high && (positive ? low > 0 : low >= 0)
        raise ArgumentError, "#{name} is a number or a Range of numbers (low..high), #{positive ? 'above 0' : '0 or more'}, " \
                             "not #{value.inspect}"
      end
      [low, high]
    end

    def pair(name, value, at_least_zero: false)
      unless value.is_a?(Array) && value.size == 2 && value.all? { |v| finite?(v) && (!at_least_zero || v >= 0) }
        raise ArgumentError, "#{name} is [x, y]#{at_least_zero ? ' (0 or more)' : ''}, not #{value.inspect}"
      end
      value
    end

    def checked_max(max)
      raise ArgumentError, "max is a whole number from 1 to #{MAX}, not #{max.inspect}" unless max.is_a?(Integer) && max.between?(1, MAX)
      max
    end

    def checked_seed(seed)
      raise ArgumentError, "seed is an Integer from 0 to 2**64 - 1, not #{seed.inspect}" unless seed.is_a?(Integer) && seed.between?(0, 2**64 - 1)
      seed
    end
  end
end
