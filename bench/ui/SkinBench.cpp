// The start-up work of the skin and texts, and a cover change, at both scales.
#include "gfx/Display.h"
#include "library/CoverPicture.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/Metrics.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"
#include "ui/LayoutScreen.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace zeplo {
namespace {

const std::u16string kSkin = WidePath(std::string(ZEPLO_SOURCE_DIR) + "/skin");

// Fills the global metrics and points MainDisplay at the caller's Display, setting only its size
// and never calling Init. ComputeMetrics comes after the sizes because it works from
// ScreenMetrics. The caller keeps ownership and must clear MainDisplay before its Display goes out
// of scope.
void SetScreen(Display& display, int32_t width, int32_t height) {
    SetScreenSize(ScreenMetrics, width, height, 0);
    ScreenMetrics.FrameWidth = width;
    ScreenMetrics.FrameHeight = height;
    ComputeMetrics(ScreenMetrics, LayoutMetrics);
    display.Width = width;
    display.Height = height;
    MainDisplay = &display;
}

void SkinTextsAndLayout(benchmark::State& state) {
    Display display;
    SetScreen(display, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        LoadSkin(kSkin);
        LoadUiStrings(kSkin);
        LayoutScreen();
    }
    // The local Display is destroyed on return, so the global pointer must not outlive it.
    MainDisplay = nullptr;
}
BENCHMARK(SkinTextsAndLayout)->Args({240, 320})->Args({480, 640})->Unit(benchmark::kMillisecond);

// A 600 x 400 JPEG cover at cover and thumbnail size, placed and mirrored.
void CoverChange(benchmark::State& state) {
    Display display;
    SetScreen(display, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    // Loaded once ahead of the loop, so the skin's cost stays out of the cover timing.
    LoadSkin(kSkin);
    const std::filesystem::path album = std::filesystem::temp_directory_path() / "zeplo-cover-bench";
    std::filesystem::create_directories(album);
    // The folder name is fixed, so a copy left by an interrupted run may still be there;
    // overwriting it keeps copy_file from throwing.
    std::filesystem::copy_file(std::filesystem::path(ZEPLO_SOURCE_DIR) /
                                   "tests/fixtures/images/cover600x400.jpg",
                               album / "cover.jpg", std::filesystem::copy_options::overwrite_existing);
    // No track.mp3 is created: the path only places the track beside cover.jpg.
    const std::u16string track = WidePath((album / "track.mp3").string());
    for (auto _ : state) {
        LoadCover(track);
    }
    // Reports 1 if the last load found a cover; a 0 means the times do not describe decoding the
    // JPEG.
    state.counters["found"] = CoverFound ? 1 : 0;
    std::filesystem::remove_all(album);
    MainDisplay = nullptr;
}
BENCHMARK(CoverChange)->Args({240, 320})->Args({480, 640})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zeplo
BENCHMARK_MAIN();
