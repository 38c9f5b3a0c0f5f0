-- The bunnymark of bench/kit_bench.cpp written for LÖVE 11, for side-by-side figures: n sprites
-- of 8 x 8 pixels moved in Lua each frame and drawn with love.graphics.draw (which LÖVE batches
-- by itself), untinted and each sprite with its own colour; and the game frame of the scene.
-- Arguments: ROUNDS COUNT... [scene]. Prints "love_draw_N", "love_tinted_N" and "love_scene"
-- with the process's CPU milliseconds per frame of each round, as kit_bench measures them.

local function frames_for(n)
  if n <= 1000 then return 60 elseif n <= 10000 then return 20 else return 8 end
end

local function sprites(n, seed)
  love.math.setRandomSeed(seed)
  local list = {}
  for i = 1, n do
    list[i] = {x = love.math.random() * (640 - 8), y = love.math.random() * (480 - 8),
               dx = love.math.random() * 4 - 2, dy = love.math.random() * 4 - 2, alpha = love.math.random()}
  end
  return list
end

local function move(s)
  if s.x + s.dx < 0 or s.x + s.dx > 640 - 8 then s.dx = -s.dx end
  if s.y + s.dy < 0 or s.y + s.dy > 480 - 8 then s.dy = -s.dy end
  s.x = s.x + s.dx
  s.y = s.y + s.dy
  s.alpha = s.alpha - 0.01
  if s.alpha < 0 then s.alpha = 1 end
end

local function frame_ms(all, n, image, tinted)
  local frames = frames_for(n)
  local start = os.clock()
  for _ = 1, frames do
    love.graphics.clear(0, 0, 0, 1)
    for i = 1, n do
      local s = all[i]
      move(s)
      if tinted then love.graphics.setColor(1, 0.8, 0.4, s.alpha) end
      love.graphics.draw(image, s.x, s.y)
    end
    love.graphics.setColor(1, 1, 1, 1)
    love.graphics.present()
  end
  return (os.clock() - start) * 1000 / frames
end

local scene
local function scene_cpu_ms(frames)
  if not scene then
    local ship = love.graphics.newImage(love.image.newImageData(32, 32, 'rgba8', string.rep('\255', 32 * 32 * 4)))
    local spark = love.graphics.newImage(love.image.newImageData(8, 8, 'rgba8', string.rep('\255', 8 * 8 * 4)))
    local ships = {}
    love.math.setRandomSeed(2)
    for i = 1, 200 do ships[i] = {love.math.random() * 640, love.math.random() * 480, love.math.random() * 360} end
    scene = {ship = ship, spark = spark, ships = ships, particles = sprites(5000, 3), frame = 0}
  end
  local start = os.clock()
  for _ = 1, frames do
    love.graphics.clear(0, 0, 0, 1)
    for _, s in ipairs(scene.ships) do
      s[3] = s[3] + 1.5
      love.graphics.draw(scene.ship, s[1], s[2], math.rad(s[3]), 1, 1, 16, 16)
    end
    for _, p in ipairs(scene.particles) do
      move(p)
      love.graphics.setColor(1, 0.6, 0.2, p.alpha)
      love.graphics.draw(scene.spark, p.x, p.y)
    end
    love.graphics.setColor(1, 1, 1, 1)
    scene.frame = scene.frame + 1
    love.graphics.print("frame " .. scene.frame .. " particles " .. #scene.particles, 10, 10, 0, 2, 2)
    love.graphics.present()
  end
  return (os.clock() - start) * 1000 / frames
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  local rounds = tonumber(args[1])
  local counts, with_scene = {}, false
  for i = 2, #args do
    if args[i] == 'scene' then with_scene = true else counts[#counts + 1] = tonumber(args[i]) end
  end
  local image = love.graphics.newImage(love.image.newImageData(8, 8, 'rgba8', string.rep('\255', 256)))
  local all = sprites(50000, 1)
  local results, names = {}, {}
  local function record(name, value)
    if not results[name] then results[name] = {}; names[#names + 1] = name end
    table.insert(results[name], value)
  end
  for _ = 1, rounds do
    for _, n in ipairs(counts) do
      record('love_draw_' .. n, frame_ms(all, n, image, false))
      record('love_tinted_' .. n, frame_ms(all, n, image, true))
    end
    if with_scene then record('love_scene', scene_cpu_ms(30)) end
  end
  for _, name in ipairs(names) do
    local line = name
    for _, value in ipairs(results[name]) do line = line .. string.format(' %.3f', value) end
    print(line)
  end
  io.stdout:flush()
  return function() return 0 end
end
