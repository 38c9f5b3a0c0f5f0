# Plays Star Catcher by itself: steers under the lowest star it can reach, away from rocks,
# pauses for half a second and saves a screenshot meanwhile, and ends the game. Counts update
# steps, not seconds, so every demo run plays the same game and takes the same screenshot.
class DemoPilot
  PAUSE_AT = 200
  SCREENSHOT_AT = 215
  RESUME_AT = 230
  END_AT = 360

  # Called by the game before each update step; returns -1, 0 or 1 to steer left, not at all
  # or right.
  def steer(game, step)
    case step
    when PAUSE_AT, RESUME_AT then game.toggle_pause
    when SCREENSHOT_AT then game.screenshot('screenshot.png')
    when END_AT
      puts "Star Catcher: demo over after #{step} steps, score #{game.score}"
      game.quit
    end
    target = aim(game)
    return 0 unless target
    offset = target - game.ship_x
    offset.abs < 4 ? 0 : offset <=> 0
  end

  private

  # The x to steer for: the star that lands first among those the ship can still reach,
  # shifted aside when a rock falls just above it.
  def aim(game)
    reachable = game.things.select do |t|
      t.kind == :star && t.y > StarCatcher::SHIP_Y &&
        (t.x - game.ship_x).abs / StarCatcher::SHIP_SPEED <= (t.y - StarCatcher::SHIP_Y) / t.speed
    end
    star = reachable.min_by { |t| (t.y - StarCatcher::SHIP_Y) / t.speed }
    return nil unless star
    rock = game.things.find { |t| t.kind == :rock && t.y < star.y && (t.x - star.x).abs < 24 }
    rock ? star.x + (star.x < game.width / 2 ? 40 : -40) : star.x
  end
end
