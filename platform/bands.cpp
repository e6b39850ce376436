#include "tocklet/platform/bands.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tocklet {

int UsableCores() {
    // Sized for far more CPUs than the fixed cpu_set_t holds, so that a large machine is counted
    // whole; if the set is still too small, the library's count stands.
    constexpr int MAX_CPUS = 8192;
    cpu_set_t* set = CPU_ALLOC(MAX_CPUS);
    int count = 0;
    if (set) {
        const std::size_t size = CPU_ALLOC_SIZE(MAX_CPUS);
        if (sched_getaffinity(0, size, set) == 0) count = CPU_COUNT_S(size, set);
        CPU_FREE(set);
    }
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(count, 1);
}

void RunInBands(int64_t top, int64_t bottom, int64_t width,
                const std::function<void(int64_t first, int64_t last)>& rows_of) {
    if (bottom <= top) return;
    // About 65 000 pixels per band at the least: starting a thread costs tens of
    // microseconds, blending that many pixels some hundreds.
    constexpr int64_t MIN_BAND_PIXELS = 1 << 16;
    const int64_t rows = bottom - top;
    const int64_t cores = UsableCores();
    const int64_t bands = std::clamp<int64_t>(rows * std::max<int64_t>(width, 1) / MIN_BAND_PIXELS,
                                              1, std::min(cores, rows));
    std::vector<std::thread> threads;
    // Reserved before any thread starts, so that adding one never reallocates: nothing but the
    // start of a thread itself can fail while others run.
    threads.reserve(static_cast<std::size_t>(bands - 1));
    // Every started thread is joined however this function is left (a joinable thread destroyed
    // would end the program).
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (std::thread& thread : threads)
                thread.join();
        }
    } join_all{threads};
    int64_t band = 1;
    try {
        for (; band < bands; ++band) {
            threads.emplace_back(rows_of, top + rows * band / bands,
                                 top + rows * (band + 1) / bands);
        }
    } catch (const std::system_error&) {
        // No more threads to be had: the bands without one run here.
    } catch (const std::bad_alloc&) {
    }
    rows_of(top, top + rows / bands);
    for (; band < bands; ++band)
        rows_of(top + rows * band / bands, top + rows * (band + 1) / bands);
}

}  // namespace tocklet
