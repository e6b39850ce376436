-- Draws one text with a BMFont file onto a transparent canvas and writes the canvas as a PNG.
-- Run from the folder that holds the font and its pages (LOVE reads files relative to it):
--   love FOLDER FONT.fnt TEXT /absolute/OUT.png WIDTH HEIGHT
-- Exits 0 when the PNG is written, 1 with the reason on standard error otherwise.
local function run(args)
    local font_path, text, out = args[1], args[2], args[3]
    local w, h = tonumber(args[4]), tonumber(args[5])
    love.graphics.setDefaultFilter("nearest", "nearest")
    local font = love.graphics.newFont(font_path)
    local canvas = love.graphics.newCanvas(w, h)
    love.graphics.setCanvas(canvas)
    love.graphics.clear(0, 0, 0, 0)
    love.graphics.setFont(font)
    love.graphics.setColor(1, 1, 1, 1)
    love.graphics.print(text, 0, 0)
    love.graphics.setCanvas()
    local png = canvas:newImageData():encode("png"):getString()
    local file = assert(io.open(out, "wb"))
    file:write(png)
    file:close()
end

function love.load(args)
    local ok, err = pcall(run, args)
    if not ok then
        io.stderr:write(tostring(err) .. "\n")
        os.exit(1)
    end
    os.exit(0)
end
