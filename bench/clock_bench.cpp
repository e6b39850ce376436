// CPU time of the clock's own work in one frame, apart from the window: the pointer update from
// a snapshot, reading the time, and submitting the 64 lines of the face to a back end that only
// counts them. The window's share (GL drawing, presenting) is measured separately by
// bench/measure_clock.sh against a bare SDL2 loop.
#include <benchmark/benchmark.h>

#include "tocklet/app/clock.h"
#include "tocklet/app/pointer.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/time/timestamp.h"

namespace tocklet {
namespace {

struct CountingBackend : Draw2DBackend {
    long lines = 0;
    void Clear() override {}
    void Line(float x1, float y1, float x2, float y2, bool) override {
        lines += 1;
        benchmark::DoNotOptimize(x1 + y1 + x2 + y2);
    }
    void ImageFrame(const Image&, int, float, float) override {}
};

// A right drag in progress, so the dial turns every frame.
InputSnapshot Snapshot(uint32_t frame) {
    InputSnapshot in;
    in.time = frame * 16u;
    in.x = static_cast<int32_t>(frame % 512u);
    in.y = 256;
    in.buttons[1] = 1;
    return in;
}

void BM_ClockFrameWork(benchmark::State& state) {
    CountingBackend counter;
    SetDraw2DBackend(&counter);
    ResetPointer();
    uint32_t frame = 0;
    for (auto _ : state) {
        UpdatePointer(Snapshot(frame++));
        TurnDial();
        const timestamp now = timestamp::now();
        DrawClockFace(now, DialRotation);
    }
    SetDraw2DBackend(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.counters["lines/frame"] = benchmark::Counter(static_cast<double>(counter.lines) /
                                                       static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ClockFrameWork);

// The parts alone, to see where the frame's time goes.
void BM_UpdatePointer(benchmark::State& state) {
    ResetPointer();
    uint32_t frame = 0;
    for (auto _ : state) {
        UpdatePointer(Snapshot(frame++));
        benchmark::DoNotOptimize(PointerDX);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdatePointer);

void BM_TimestampNow(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(timestamp::now());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimestampNow);

void BM_DrawClockFace(benchmark::State& state) {
    CountingBackend counter;
    SetDraw2DBackend(&counter);
    const timestamp t = timestamp::Create(2026, 12, 15, 15, 25, 40);
    double rotation = 0;
    for (auto _ : state)
        DrawClockFace(t, rotation += 0.5);
    SetDraw2DBackend(nullptr);
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_DrawClockFace);

}  // namespace
}  // namespace tocklet

BENCHMARK_MAIN();
