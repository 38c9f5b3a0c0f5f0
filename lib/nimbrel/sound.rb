module Nimbrel
  # Sound effects: decoded once into an OpenAL buffer, played as often as wanted, several at a
  # time, on a small shared pool of OpenAL sources (Audio). Music stays NB::Music, which
  # streams. Without an audio device every call works and nothing is heard.
  class Sound
    # Bytes of one frame (a sample of every channel) of an OpenAL format, nil for others.
    def self.frame_bytes(format)
      case format
      when AL::FORMAT_MONO8 then 1
      when AL::FORMAT_MONO16, AL::FORMAT_STEREO8 then 2
      when AL::FORMAT_STEREO16 then 4
      end
    end

    attr_reader :duration

    # A sound from an Ogg Vorbis file. Raises IOError (from NB.load_vorbis) for a missing or
    # unreadable file.
    def self.load(path)
      decoded = NB.load_vorbis(path)
      new(decoded[0], decoded[1], decoded[2])
    end

    # A sound from PCM bytes: +rate+ frames per second, +format+ one of AL::FORMAT_MONO8,
    # MONO16, STEREO8, STEREO16 (16-bit samples are signed, little-endian).
    def initialize(data, rate, format = AL::FORMAT_MONO16)
      raise TypeError, "sound data must be a String, not #{data.class}" unless data.is_a?(String)
      frame = Sound.frame_bytes(format) or raise ArgumentError, "unsupported sound format #{format.inspect}"
      raise ArgumentError, "sample rate must be a positive Integer, not #{rate.inspect}" unless rate.is_a?(Integer) && rate > 0
      # OpenAL refuses data that ends inside a frame: drop the partial frame.
      length = data.bytesize - data.bytesize % frame
      @duration = (length / frame).fdiv(rate)
      @buffer = nil
      return unless Audio.available?
      @buffer = AL.GenBuffers(1).first
      AL.BufferData(@buffer, format, data, length, rate)
    end

    # Starts the sound on a free source (the one started longest ago when all are busy) and
    # returns its Voice (one that does nothing when there is no audio device). +volume+ from 0 (1 is as
    # recorded), +pitch+ above 0 (2 plays an octave higher and twice as fast).
    def play(volume: 1.0, pitch: 1.0, loop: false)
      raise ArgumentError, "volume must be a number of at least 0, not #{volume.inspect}" unless volume.is_a?(Numeric) && volume >= 0
      raise ArgumentError, "pitch must be a number above 0, not #{pitch.inspect}" unless pitch.is_a?(Numeric) && pitch > 0
      raise 'sound was deleted' if @deleted
      @buffer ? Audio.start(@buffer, volume, pitch, loop) : Voice::SILENT
    end

    # Stops every voice playing this sound.
    def stop
      Audio.stop_buffer(@buffer) if @buffer
      self
    end

    # Frees the sound's buffer; playing it afterwards raises.
    def delete
      stop
      AL.DeleteBuffers([@buffer]) if @buffer
      @buffer = nil
      @deleted = true
      self
    end
  end

  # One playing of a Sound. Once its source was given to another sound the voice does nothing.
  class Voice
    def initialize(source, generation)
      @source = source
      @generation = generation
    end

    # The voice of a sound played without an audio device.
    SILENT = new(nil, nil).freeze

    def playing?
      current? && AL.GetSourcei(@source, AL::SOURCE_STATE) == AL::PLAYING
    end

    def stop
      AL.SourceStop(@source) if current?
      self
    end

    def volume=(volume)
      AL.Sourcef(@source, AL::GAIN, volume) if current?
    end

    def pitch=(pitch)
      AL.Sourcef(@source, AL::PITCH, pitch) if current?
    end

    private

    def current?
      !@source.nil? && Audio.generation(@source) == @generation
    end
  end

  # The shared pool of OpenAL sources the sound effects play on.
  module Audio
    SOURCE_COUNT = 16

    module_function

    # The pool's sources, made on first use; empty without an audio device.
    def sources
      @sources ||= begin
        AL.GetError # start from a clean error state
        made = AL.GenSources(SOURCE_COUNT)
        made = [] unless AL.GetError == AL::NO_ERROR
        made.select { |source| AL.IsSource(source) }
      end
    end

    def available?
      !sources.empty?
    end

    # The master volume of everything heard, music included (OpenAL's listener gain).
    def volume=(volume)
      AL.Listenerf(AL::GAIN, volume)
    end

    def volume
      AL.GetListenerf(AL::GAIN)
    end

    def start(buffer, volume, pitch, loop)
      source = free_source
      AL.SourceStop(source)
      AL.Sourcei(source, AL::BUFFER, buffer)
      AL.Sourcef(source, AL::GAIN, volume)
      AL.Sourcef(source, AL::PITCH, pitch)
      AL.Sourcei(source, AL::LOOPING, loop ? AL::TRUE : AL::FALSE)
      AL.SourcePlay(source)
      @starts += 1
      @started[source] = @starts
      @generations[source] = generation(source) + 1
      Voice.new(source, @generations[source])
    end

    def generation(source)
      (@generations ||= {})[source] || 0
    end

    def stop_buffer(buffer)
      sources.each do |source|
        next unless AL.GetSourcei(source, AL::BUFFER) == buffer
        AL.SourceStop(source)
        AL.Sourcei(source, AL::BUFFER, 0) # detached, so the buffer can be deleted
      end
    end

    def stop_all
      sources.each { |source| AL.SourceStop(source) }
      nil
    end

    # Releases the pool (before NB.exit closes the device); a later sound makes a new one.
    # The generations stay: a new source may get an old one's name, and the old one's voices
    # must not reach it.
    def shutdown
      return unless @sources
      stop_all
      AL.DeleteSources(@sources) unless @sources.empty?
      @sources = nil
    end

    def free_source
      @started ||= {}
      @starts ||= 0
      @generations ||= {}
      idle = sources.find do |source|
        state = AL.GetSourcei(source, AL::SOURCE_STATE)
        state != AL::PLAYING && state != AL::PAUSED
      end
      idle || sources.min_by { |source| @started[source] || 0 }
    end
  end
end
