// The pairwise blend of tocklet-blend as a pipeline of bands of rows: SOURCE and DEST are each
// decoded a band at a time on a thread of their own, every band is blended on all cores as soon
// as both its parts are in, and handed to the parallel PNG encoder while the next bands decode.
// No core waits for a whole image, and the memory held is a few bands of each image beside what
// the encoder holds, whatever their height. The bytes written are those of blending the whole
// images and then encoding the result.
#pragma once

#include <cstdint>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/tools/blend_args.h"
#include "tocklet/tools/blend_images.h"

namespace tocklet::blend_tool {

// Lays `region` of `source` (in SOURCE's coordinates) over `dest` with its top-left corner at
// (left, top) of DEST, as `args` asks (mode, flags, strength, --engine), and saves the result as
// args.out_path at args.level (SaveImage's habits: whole or not at all, "-" standard output).
// Both images' headers have been read, the region clipped to DEST. Throws cli::DataError: when
// both images fail to decode, SOURCE's failure; a failure to decode before a failure to write.
void BlendAndSave(InputImage& source, const PNGRegion& region, InputImage& dest, int64_t left,
                  int64_t top, const Args& args);

}  // namespace tocklet::blend_tool
