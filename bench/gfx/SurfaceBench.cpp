// Per-frame drawing primitives on a full back buffer, each beside a plain memcpy of that buffer.
#include "gfx/Display.h"
#include "platform/display/DisplayBackend.h"
#include "platform/window/WindowBackend.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zeplo {
namespace {

// A real display on SDL's offscreen driver, one per screen size, kept for the whole run.
struct Screen {
    // Declared ahead of Output, which is initialised with this window's target. Members are
    // destroyed in reverse order, so the window outlives the display.
    std::unique_ptr<WindowBackend> Window = CreateSdlWindow();
    Display Output;
    Surface Opaque; // screen-sized picture without alpha
    Surface Alpha;  // screen-sized picture with alpha 0..32
    Surface Half;   // half-sized picture for the doubled blit
};

// Fills a surface with random 16-bit pixels. The generator is seeded with the width, so a given
// size gets the same picture in each run and timings stay comparable.
void FillPicture(Surface& surface, int32_t width, int32_t height, bool alpha) {
    std::mt19937 random(static_cast<uint32_t>(width));
    surface.SizePixels(width, height);
    surface.HasAlpha = 0;
    if (alpha) {
        surface.SizeAlpha();
        surface.HasAlpha = 1;
    }
    for (int32_t i = 0; i < width * height; ++i) {
        surface.Pixels[i] = static_cast<uint16_t>(random());
        if (alpha) {
            // The remainder of 33 gives 0 to 32 inclusive, so the picture mixes the two ends of
            // the range with the values between them.
            surface.Alpha[i] = static_cast<uint8_t>(random() % 33);
        }
    }
}

// Builds the screen for a size on first use and hands out the same one afterwards. The benchmarks
// of one size thus share a display and its pictures, so a benchmark must not change the pictures.
Screen* GetScreen(int32_t width, int32_t height) {
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Screen>> screens;
    auto& screen = screens[{width, height}];
    if (screen == nullptr) {
        // Must come before the window is created. The last argument 0 keeps a driver that is
        // already set in the environment, so a run can be pointed at another one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        screen = std::make_unique<Screen>();
        std::string error;
        if (!screen->Window->Create("Zeplo", width, height, false, error)) {
            return nullptr;
        }
        DisplayEnvironment environment;
        environment.ForcedPath = 2;
        environment.OpenWindowed = CreateSdlDisplay;
        if (screen->Output.Init(screen->Window->Target(), 2, environment) != 1) {
            return nullptr;
        }
        FillPicture(screen->Opaque, width, height, false);
        FillPicture(screen->Alpha, width, height, true);
        FillPicture(screen->Half, width / 2, height / 2, false);
    }
    return screen.get();
}

// Expands in the benchmark's own body: it declares screen and display there, and its return leaves
// the benchmark when no display could be made. It therefore belongs at the top of a function
// returning void, before the timing loop.
#define ZEPLO_SCREEN(state)                                                                                  \
    Screen* screen = GetScreen(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));  \
    if (screen == nullptr) {                                                                                 \
        state.SkipWithError("no offscreen display");                                                         \
        return;                                                                                              \
    }                                                                                                        \
    Display& display = screen->Output

// Counts one whole back buffer per iteration, whatever the primitive really touched. That gives
// all the benchmarks the same unit, so their rates can be set directly against the memcpy one.
void SetBytes(benchmark::State& state, const Display& display) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * display.BackBufferBytes);
}

void BM_MemcpyBackBuffer(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    std::vector<uint8_t> copy(static_cast<size_t>(display.BackBufferBytes));
    for (auto _ : state) {
        // The vector lends its size to the copy and is not itself written. The picture has to hold
        // at least BackBufferBytes bytes.
        std::memcpy(display.BackBuffer, screen->Opaque.Pixels, copy.size());
        // Tells the compiler that memory may be read here, so it cannot drop or merge the writes
        // of successive iterations.
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

void BM_BlitCopy(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    for (auto _ : state) {
        screen->Opaque.BlitToDisplay(&display, 0, 0, 0, 0, 0, 0, BlitMode::Copy, 32, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

void BM_BlitAlpha(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    for (auto _ : state) {
        // Same arguments as BM_BlitCopy; the difference is the source, whose HasAlpha is 1. The
        // gap between the two results is the cost of the alpha plane.
        screen->Alpha.BlitToDisplay(&display, 0, 0, 0, 0, 0, 0, BlitMode::Copy, 32, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

void BM_BlitColorKey(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    for (auto _ : state) {
        // Again the opaque picture and the arguments of BM_BlitCopy, with the mode alone changed.
        screen->Opaque.BlitToDisplay(&display, 0, 0, 0, 0, 0, 0, BlitMode::BlendColorKey, 32, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

void BM_BlitCopyRotated(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    for (auto _ : state) {
        screen->Opaque.BlitToDisplay(&display, 0, 0, 0, 0, 0, 0, BlitMode::Copy, 32, DMDO_90);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

void BM_Blit2x(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    for (auto _ : state) {
        // The source has half the width and height, so at 480 x 640 a 240 x 320 picture is doubled
        // to cover the screen.
        screen->Half.BlitToDisplay2x(&display, 0, 0, 0, 0, 0, 0, BlitMode::Copy, 32, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

void BM_FillRectOpacity15(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    const Brush black{BrushKind, 0};
    // The brush is selected once ahead of the loop, so the timing covers the fill alone.
    display.SelectBrush(&black);
    for (auto _ : state) {
        display.FillRect(0, 0, display.Width, display.Height, 15);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

// A step of 32 makes FadeIn one pass: save the buffer, scale it to level 8, present.
void BM_FadeInPass(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    for (auto _ : state) {
        display.FadeIn(32);
    }
    SetBytes(state, display);
}

void BM_Present(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    for (auto _ : state) {
        display.Present();
    }
    SetBytes(state, display);
}

// The card-turn frames: a screen-sized picture resized and drawn into a trapezoid.
void BM_Resize(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    // Kept outside the loop so that the same target surface serves all iterations. At 480 x 640 it
    // becomes 360 x 480, though the reported rate still counts the full back buffer.
    Surface frame;
    for (auto _ : state) {
        frame.Resize(screen->Opaque, display.Width * 3 / 4, display.Height * 3 / 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

void BM_MakeTrapezoid(benchmark::State& state) {
    ZEPLO_SCREEN(state);
    Surface card;
    // At 480 x 640 this gives w = 360, h = 639 and inset = 40: the right edge runs from 0 to 639
    // and the left one from 40 to 599, which makes the picture look turned away on the left.
    const int32_t w = display.Width * 3 / 4, h = display.Height - 1, inset = display.Height / 16;
    for (auto _ : state) {
        card.MakeTrapezoid(screen->Opaque, {w, 0}, {0, inset}, {w, h}, {0, h - inset}, 0, false);
        benchmark::ClobberMemory();
    }
    SetBytes(state, display);
}

// Appended to a BENCHMARK line to run it at both sizes. The order is width, then height, as
// ZEPLO_SCREEN reads range(0) and range(1).
#define ZEPLO_SIZES ->Args({480, 640})->Args({240, 320})
BENCHMARK(BM_MemcpyBackBuffer) ZEPLO_SIZES;
BENCHMARK(BM_BlitCopy) ZEPLO_SIZES;
BENCHMARK(BM_BlitAlpha) ZEPLO_SIZES;
BENCHMARK(BM_BlitColorKey) ZEPLO_SIZES;
BENCHMARK(BM_BlitCopyRotated) ZEPLO_SIZES;
BENCHMARK(BM_Blit2x) ZEPLO_SIZES;
BENCHMARK(BM_FillRectOpacity15) ZEPLO_SIZES;
BENCHMARK(BM_FadeInPass) ZEPLO_SIZES;
BENCHMARK(BM_Present) ZEPLO_SIZES;
BENCHMARK(BM_Resize) ZEPLO_SIZES;
BENCHMARK(BM_MakeTrapezoid) ZEPLO_SIZES;

} // namespace
} // namespace zeplo

BENCHMARK_MAIN();
