-- A small window and no sound: the test draws into a canvas and quits.
function love.conf(t)
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.window.width = 64
    t.window.height = 64
end
