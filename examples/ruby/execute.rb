# The example game: sprites drawn from a PNG texture through vertex arrays over a cleared
# screen, with looping music. Escape or closing the window quits; M stops and restarts the
# music, P pauses and resumes it, B plays a sound effect, S saves a screenshot. With NIMBREL_EXAMPLE_AUTOQUIT set it
# ends by itself after a few seconds.
puts "Example game: ARGV = #{ARGV.inspect}"
puts "Example game: library directory #{NB::LIB_DIR}"

KEY_ESCAPE = 27
KEY_M = 'm'.ord
KEY_P = 'p'.ord
KEY_B = 'b'.ord
KEY_S = 's'.ord
AUTOQUIT_FRAMES = ENV['NIMBREL_EXAMPLE_AUTOQUIT'] ? 120 : nil

NB.open_screen(640, 480, :name => 'Nimbrel example', :vbl_sync => true)
NB.clear_color(0.12, 0.16, 0.28, 1.0)

# Premultiplied alpha: linear filtering then blends the edge texels without dark fringes.
image = NB::Image.load_png_rgba_premult('data/sprite.png')
texture = GL.GenTextures(1).first
GL.BindTexture(GL::TEXTURE_2D, texture)
GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, GL::LINEAR)
GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, GL::LINEAR)
GL.TexImage2D(GL::TEXTURE_2D, 0, GL::RGBA, image.width, image.height, 0, image.format,
              GL::UNSIGNED_BYTE, image.data)
GL.Enable(GL::TEXTURE_2D)
GL.Enable(GL::BLEND)
GL.BlendFunc(GL::ONE, GL::ONE_MINUS_SRC_ALPHA) # the colours already carry their alpha
GL.EnableClientState(GL::VERTEX_ARRAY)
GL.EnableClientState(GL::TEXTURE_COORD_ARRAY)

random = Random.new(1)
sprites = Array.new(12) { Sprite.new(random, NB.screen_w, NB.screen_h) }
# The image's rows are stored bottom-up, as OpenGL expects, so (0, 0) is its bottom left.
texture_corners = ([0, 0, 1, 0, 1, 1, 0, 1] * sprites.size).pack('f*')

# A sound effect: decoded whole, uploaded once into an OpenAL buffer and played from a source
# of its own, which starts it from the beginning on every play.
blip = NB.load_vorbis('data/blip.ogg')
blip_buffer = AL.GenBuffers(1).first
AL.BufferData(blip_buffer, blip.format, blip.data, blip.data.size, blip.rate)
blip_source = AL.GenSources(1).first
AL.Sourcei(blip_source, AL::BUFFER, blip_buffer)

music = NB::Music.new('data/music.ogg', true)
music.play
music_on = true
music_paused = false

frames = 0
quit = false
screenshot = false
begin
  until quit
    NB::Event.each do |event|
      next unless event.is_a?(NB::Event::KeyboardEvent) && event.pressed
      case event.key
      when KEY_ESCAPE
        quit = true
      when KEY_M
        music_on ? music.stop : music.play
        music_on = !music_on
        music_paused = false
      when KEY_P
        if music_on
          music_paused ? music.resume : music.pause
          music_paused = !music_paused
        end
      when KEY_B
        AL.SourcePlay(blip_source)
      when KEY_S
        screenshot = true
      end
    end

    sprites.send_each(:update)
    vertices = sprites.flat_map(&:corners).pack('f*')
    NB.clear_screen
    GL.VertexPointer(2, GL::FLOAT, 0, vertices)
    GL.TexCoordPointer(2, GL::FLOAT, 0, texture_corners)
    GL.DrawArrays(GL::QUADS, 0, 4 * sprites.size)
    if screenshot
      # The back buffer holds this frame until the swap.
      NB::Image.screen_shot('screenshot.png')
      puts 'Example game: saved screenshot.png'
      screenshot = false
    end
    NB.swap_buffers

    frames += 1
    quit = true if AUTOQUIT_FRAMES && frames >= AUTOQUIT_FRAMES
    sleep(1.0 / 60)
  end
rescue SystemExit
  # Closing the window ends the scripts through the interpreter's exit: end the game cleanly.
  puts
  puts 'Example game: window closed'
ensure
  music.stop
  AL.DeleteSources([blip_source])
  AL.DeleteBuffers([blip_buffer])
  NB.exit
end
puts "Example game: bye after #{frames} frames"
