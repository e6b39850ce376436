// Work over the rows of an image spread across the cores: contiguous bands of rows, one per
// thread, with no shared mutable state between them.
#pragma once

#include <cstdint>
#include <functional>

namespace tocklet {

// The cores this process may run on: those of its CPU affinity (taskset, a container's cpuset),
// which the standard library's count ignores; at least 1.
int UsableCores();

// Runs `rows(first, last)` over rows [top, bottom) in contiguous bands, one per core, each on a
// thread of its own but the first, which runs on the calling thread; returns when every band is
// done. `width` (pixels per row) sizes the bands: a rectangle too small to repay starting a
// thread runs on the calling thread alone. When no thread can be started (a process limit, no
// memory for its state) the bands without one run on the calling thread, so the work is done
// all the same. `rows` must not throw. Nothing runs for bottom <= top.
void RunInBands(int64_t top, int64_t bottom, int64_t width,
                const std::function<void(int64_t first, int64_t last)>& rows);

}  // namespace tocklet
