-- LÖVE 11's side of the particle bench in particles_bench.rb: a 640 x 480 window without vsync.
function love.conf(t)
  t.window.width = 640
  t.window.height = 480
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
end
