# Star Catcher: steer the ship with the arrow keys (or A and D) or the mouse, catch the
# falling stars, dodge the rocks. P pauses, M turns the music off and on, S saves a
# screenshot, Enter or a click starts again after the game is over, Escape quits.
class StarCatcher < Nimbrel::Game
  SHIP_Y = 40
  SHIP_SPEED = 320.0
  LIVES = 3
  CENTRE = [0.5, 0.5].freeze
  HUD = [1.0, 0.95, 0.8].freeze

  # Something falling: a star or a rock. prev_x, prev_y are where it was one step earlier,
  # for drawing between steps.
  Thing = Struct.new(:kind, :x, :y, :speed, :angle, :spin, :prev_x, :prev_y)
  Spark = Struct.new(:x, :y, :dx, :dy, :life)

  attr_reader :score, :ship_x, :things

  def initialize(demo: false)
    super(640, 480, title: 'Star Catcher', background: [0.05, 0.07, 0.15])
    @pilot = demo ? DemoPilot.new : nil
    @random = Random.new(2024)
    @high_score = 0
  end

  def setup
    sheet = Nimbrel::Texture.load('data/sheet.png')
    # Regions of the sheet, in pixels from its bottom-left corner.
    @ship_image = sheet.region(0, 32, 32, 32)
    @star_image = sheet.region(32, 48, 16, 16)
    @spark_image = sheet.region(48, 56, 8, 8)
    @rock_image = sheet.region(32, 8, 24, 24)
    @sprites = Nimbrel::SpriteBatch.new(sheet)
    # The starry sky never changes: one batch, filled once, drawn every frame.
    @sky = Nimbrel::SpriteBatch.new(sheet)
    sky_random = Random.new(7)
    90.times do
      glow = sky_random.rand(0.2..0.6)
      @sky.add(sky_random.rand(width), sky_random.rand(height), source: @spark_image, scale: sky_random.rand(0.2..0.45),
               color: [0.8, 0.85, 1.0, glow])
    end
    @font = Nimbrel::Font.default
    @pickup = Nimbrel::Sound.load('data/pickup.ogg')
    @hit = Nimbrel::Sound.load('data/hit.ogg')
    @music = NB::Music.new('data/music.ogg', true)
    @music.volume = 0.5
    @music.play
    @music_on = true
    puts 'Star Catcher: arrows, A/D or the mouse steer; P pause, M music, S screenshot, Esc quit'
    new_game
  end

  def new_game
    @state = :playing
    @score = 0
    @lives = LIVES
    @ship_x = @prev_ship_x = width / 2.0
    @mouse_target = nil
    @things = []
    @sparks = []
    @spawn_in = 0.2
    @shielded = 0.0
  end

  def toggle_pause
    case @state
    when :playing
      @state = :paused
      @music.pause if @music_on
    when :paused
      @state = :playing
      @music.resume if @music_on
    end
  end

  def screenshot(path)
    save_screenshot(path)
    puts "Star Catcher: saved #{path} (score #{@score})"
  end

  def key_down(key)
    case key
    when :p then toggle_pause
    when :m then toggle_music
    when :s then screenshot('screenshot.png')
    when :return, :space then new_game if @state == :over
    end
  end

  def mouse_move(x, _y)
    @mouse_target = x.to_f
  end

  def mouse_down(button, x, _y)
    return unless button == :left
    @state == :over ? new_game : @mouse_target = x.to_f
  end

  def update(dt)
    steer = @pilot&.steer(self, steps)
    return unless @state == :playing && running?
    move_ship(dt, steer)
    spawn(dt)
    fall(dt)
    @sparks.each do |s|
      s.x += s.dx * dt
      s.y += s.dy * dt
      s.life -= dt
    end
    @sparks.reject! { |s| s.life <= 0 }
    @shielded -= dt
  end

  def draw(alpha)
    # Paused, the picture holds still at the last step instead of wavering between two.
    alpha = 1.0 if @state == :paused
    @sky.draw
    @sprites.clear
    @things.each do |t|
      @sprites.add(lerp(t.prev_x, t.x, alpha), lerp(t.prev_y, t.y, alpha), angle: t.angle, origin: CENTRE,
                   scale: 1.5, source: t.kind == :star ? @star_image : @rock_image)
    end
    @sparks.each do |s|
      @sprites.add(s.x, s.y, origin: CENTRE, source: @spark_image, color: [1.0, 0.9, 0.4, s.life / 0.6])
    end
    unless @state == :over || (@shielded > 0 && (@shielded * 10).to_i.odd?)
      @sprites.add(lerp(@prev_ship_x, @ship_x, alpha), SHIP_Y, origin: CENTRE, source: @ship_image)
    end
    @sprites.draw
    draw_hud
  end

  def closing
    @music.stop
    puts "Star Catcher: bye, high score #{@high_score}"
  end

  private

  def lerp(from, to, alpha)
    from + (to - from) * alpha
  end

  def toggle_music
    @music_on ? @music.stop : @music.play
    @music_on = !@music_on
  end

  def move_ship(dt, steer)
    @prev_ship_x = @ship_x
    keys = (input.key_down?(:right) || input.key_down?(:d) ? 1 : 0) -
           (input.key_down?(:left) || input.key_down?(:a) ? 1 : 0)
    direction = steer || keys
    if direction != 0
      @mouse_target = nil
      @ship_x += direction * SHIP_SPEED * dt
    elsif @mouse_target
      step = SHIP_SPEED * dt
      @ship_x += (@mouse_target - @ship_x).clamp(-step, step)
    end
    @ship_x = @ship_x.clamp(16.0, width - 16.0)
  end

  def spawn(dt)
    @spawn_in -= dt
    return if @spawn_in > 0
    faster = [@score / 400.0, 1.0].min
    @spawn_in = 0.7 - 0.35 * faster
    kind = @random.rand < 0.7 ? :star : :rock
    x = @random.rand(20.0..(width - 20.0))
    y = height + 16.0
    @things << Thing.new(kind, x, y, @random.rand(160.0..230.0) * (1 + faster), 0.0,
                         @random.rand(-180.0..180.0), x, y)
  end

  def fall(dt)
    @things.each do |t|
      t.prev_x = t.x
      t.prev_y = t.y
      t.y -= t.speed * dt
      t.angle += t.spin * dt
    end
    caught, @things = @things.partition { |t| (t.x - @ship_x).abs < 22 && (t.y - SHIP_Y).abs < 20 }
    caught.each { |t| t.kind == :star ? catch_star(t) : hit_rock }
    @things.reject! { |t| t.y < -20 }
  end

  def catch_star(star)
    @score += 10
    @high_score = @score if @score > @high_score
    @pickup.play(pitch: 1.0 + (@score % 50) / 250.0)
    8.times do |i|
      angle = i * Math::PI / 4
      @sparks << Spark.new(star.x, star.y, Math.cos(angle) * 90, Math.sin(angle) * 90, 0.6)
    end
  end

  def hit_rock
    return if @shielded > 0
    @hit.play(volume: 0.9)
    @lives -= 1
    @shielded = 1.5
    return unless @lives.zero?
    @state = :over
    puts "Star Catcher: game over, score #{@score}"
  end

  def draw_hud
    @font.draw("SCORE #{@score}", 12, height - 12, scale: 2, origin: [0, 1], color: HUD)
    @font.draw("LIVES #{@lives}  BEST #{@high_score}", width - 12, height - 12, scale: 2, origin: [1, 1], color: HUD)
    case @state
    when :paused
      @font.draw('PAUSED', width / 2, height / 2, scale: 4, origin: CENTRE)
    when :over
      @font.draw('GAME OVER', width / 2, height / 2 + 30, scale: 5, origin: CENTRE, color: [1.0, 0.4, 0.3])
      @font.draw('Enter or click to play again', width / 2, height / 2 - 30, scale: 2, origin: CENTRE)
    end
  end
end
