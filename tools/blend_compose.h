// tocklet-blend's subcommands beside the pairwise blend, each with its own command line.
#pragma once

namespace tocklet::blend_tool {

// tocklet-blend compose: `argv[0]` is "compose", the rest its arguments. Returns the exit status.
int ComposeMain(int argc, const char* const* argv);
// tocklet-blend gallery (blend_gallery.cpp), the same way.
int GalleryMain(int argc, const char* const* argv);

}  // namespace tocklet::blend_tool
