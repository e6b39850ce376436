// The clock's icon as the window shows it: the icon files the package installs, compiled in.
#pragma once

#include <memory>
#include <vector>

#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

// The icon at 48 and 128 pixels, decoded from the compiled-in PNG files; an icon that cannot be
// decoded is left out (the window then goes without it), never an error.
std::vector<std::shared_ptr<PixelBuffer>> AppIcons();

}  // namespace tocklet
