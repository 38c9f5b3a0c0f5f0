-- The particle frames of bench/particles_bench.cpp written for LÖVE 11's ParticleSystem, with
-- the same settings: an 8 x 8 white image, n particles at most, n / 2 thrown a second for
-- 2 seconds each (so n live), speeds 20 to 100 every way, gravity 30 downwards, three colours
-- and two sizes over a life, alpha blending. Filled for 2.5 seconds of updates first.
-- Arguments: ROUNDS COUNT...; prints "love_particles_N" (update, draw, present) and
-- "love_particles_update_N" (the update alone) with the process's CPU milliseconds per frame of
-- each round, and "love_particles_alive_N", as particles_bench measures them.

local function frames_for(n)
  if n <= 1000 then return 60 else return 30 end
end

local dt = 1 / 60

local function system(image, n)
  local ps = love.graphics.newParticleSystem(image, n)
  ps:setPosition(320, 240)
  ps:setEmissionRate(n / 2)
  ps:setParticleLifetime(2, 2)
  ps:setSpeed(20, 100)
  ps:setDirection(-math.pi / 2)
  ps:setSpread(2 * math.pi)
  ps:setLinearAcceleration(0, 30, 0, 30) -- y grows downwards in LÖVE
  ps:setColors(1, 0.8, 0.3, 1, 1, 0.4, 0.1, 0.7, 0.5, 0.1, 0.1, 0)
  ps:setSizes(1, 0.5)
  ps:start()
  for _ = 1, 150 do ps:update(dt) end
  return ps
end

local function frame_ms(ps, n, draw)
  local frames = frames_for(n)
  local start = os.clock()
  for _ = 1, frames do
    ps:update(dt)
    if draw then
      love.graphics.clear(0, 0, 0, 1)
      love.graphics.draw(ps, 0, 0)
      love.graphics.present()
    end
  end
  return (os.clock() - start) * 1000 / frames
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  local rounds = tonumber(args[1])
  local counts = {}
  for i = 2, #args do counts[#counts + 1] = tonumber(args[i]) end
  local image = love.graphics.newImage(love.image.newImageData(8, 8, 'rgba8', string.rep('\255', 256)))
  love.graphics.setBlendMode('alpha')
  local systems, results, names = {}, {}, {}
  local function record(name, value)
    if not results[name] then results[name] = {}; names[#names + 1] = name end
    table.insert(results[name], value)
  end
  for _ = 1, rounds do
    for _, n in ipairs(counts) do
      systems[n] = systems[n] or system(image, n)
      record('love_particles_' .. n, frame_ms(systems[n], n, true))
      record('love_particles_update_' .. n, frame_ms(systems[n], n, false))
      record('love_particles_alive_' .. n, systems[n]:getCount())
    end
  end
  for _, name in ipairs(names) do
    local line = name
    for _, value in ipairs(results[name]) do line = line .. string.format(' %.3f', value) end
    print(line)
  end
  io.stdout:flush()
  return function() return 0 end
end
