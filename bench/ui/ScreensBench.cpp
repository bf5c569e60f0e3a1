// What one frame of each screen costs: RenderScreen composing the whole screen into the back buffer
// and presenting it, beside a plain copy of the back buffer. Once with the caches warm from the frame
// before, as during a fling, and once with them cold, as for the single frame of a change on a screen
// at rest, when everything else has run since the last one: the figure such a frame costs the user.
// The running player counts its own frames too (frames= and frame_us= in its capture state, which
// bench/ui/motion_figures.py reads): those include presenting to the window system.
#include "gfx/Display.h"
#include "library/AlbumTrackList.h"
#include "library/CoverPicture.h"
#include "library/FolderLists.h"
#include "library/ListPictures.h"
#include "library/PlayOrder.h"
#include "platform/display/DisplayBackend.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/Metrics.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"
#include "ui/LayoutScreen.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace zeplo {
namespace {

namespace fs = std::filesystem;

// A screen in memory: every present is a copy into it.
class MemoryScreen final : public DisplayBackend {
public:
    MemoryScreen(int32_t width, int32_t height) : width_(width), height_(height) {}
    bool Open(FrameLayout& layout, std::string&) override {
        layout.Width = width_;
        layout.Height = height_;
        layout.XStride = 2;
        layout.YStride = width_ * 2;
        layout.BitsPerPixel = 16;
        layout.FormatFlags = DisplayFormatRgb565;
        pixels_.resize(static_cast<size_t>(width_) * height_);
        return true;
    }
    bool Present(const uint16_t* pixels, const FrameLayout&) override {
        std::memcpy(pixels_.data(), pixels, pixels_.size() * 2);
        return true;
    }
    const char* PathName() const override { return "memory"; }

private:
    int32_t width_;
    int32_t height_;
    std::vector<uint16_t> pixels_;
};

enum Screen { AlbumList, FileList, CoverWithOverlay, TrackList };

std::unique_ptr<Display> OpenScreen(int32_t width, int32_t height) {
    auto display = std::make_unique<Display>();
    DisplayEnvironment environment;
    environment.ForcedPath = 2;
    environment.OpenWindowed = [=](DisplayTarget*) { return std::make_unique<MemoryScreen>(width, height); };
    if (display->Init(nullptr, 2, environment) != 1) {
        return nullptr;
    }
    ScreenMetrics = {};
    LayoutMetrics = {};
    SetScreenSize(ScreenMetrics, width, height, 0);
    ScreenMetrics.FrameWidth = width;
    ScreenMetrics.FrameHeight = height;
    ComputeMetrics(ScreenMetrics, LayoutMetrics);
    MainDisplay = display.get();
    ScreenLayout = {};
    const std::u16string skin = WidePath(std::string(ZEPLO_SOURCE_DIR) + "/skin");
    LoadSkin(skin);
    LoadUiStrings(skin);
    LayoutScreen();
    return display;
}

// Lists of 40 albums and 200 files with every row drawn, the default cover, nothing playing.
void FillLists() {
    FolderEntries = {u"/music"};
    for (int k = 1; k < 40; ++k) {
        FolderEntries.push_back(u"/Album " + std::u16string(1, static_cast<char16_t>(u'A' + k % 26)));
    }
    RenderFolderListPicture();
    FileEntries.clear();
    for (int k = 0; k < 200; ++k) {
        FileEntries.push_back(u"/music/Track " + std::u16string(1, static_cast<char16_t>(u'a' + k % 26)) +
                              u".mp3");
    }
    ListFolder = u"/music";
    RenderFileListPicture();
    const std::atomic<int32_t> noAbort{0};
    FileListImage.DrawDeferredRows(RenderFileRowLabel, noAbort);
    LoadCover(u"/music/none.mp3");
    // An album of 12 (empty) files for the track list.
    struct Album {
        fs::path Folder = fs::temp_directory_path() / ("zeplo-bench-album-" + std::to_string(getpid()));
        Album() {
            fs::create_directories(Folder);
            for (int k = 0; k < 12; ++k) {
                std::ofstream(Folder / ("Track " + std::to_string(k) + ".mp3"));
            }
        }
        ~Album() {
            std::error_code ignored;
            fs::remove_all(Folder, ignored);
        }
    };
    static const Album album;
    BuildAlbumTrackList(WidePath((album.Folder / "Track 0.mp3").string()), true);
}

// Larger than any last-level cache: writing it all pushes the screens' pictures out.
constexpr size_t kEvictionBytes = size_t{64} << 20;

void EvictCaches(std::vector<uint8_t>& eviction) {
    for (size_t i = 0; i < eviction.size(); i += 64) {
        eviction[i] = static_cast<uint8_t>(eviction[i] + 1);
    }
    benchmark::ClobberMemory();
}

// coldCaches: the caches are emptied before each frame (outside the timing).
void RenderScreens(benchmark::State& state, bool coldCaches) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    const auto screen = static_cast<Screen>(state.range(2));
    const std::unique_ptr<Display> display = OpenScreen(width, height);
    if (display == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    FillLists();
    UiState = {};
    UiState.ScrollOffset = -40;
    CurrentView = screen == AlbumList  ? ViewMode::AlbumList
                  : screen == FileList ? ViewMode::FileList
                                       : ViewMode::NowPlaying;
    UiState.InfoOverlayShown = screen == CoverWithOverlay;
    UiState.TrackListShown = screen == TrackList;
    TrackLoaded = 1;
    PositionSeconds = 30;
    DurationSeconds = 200;
    std::vector<uint8_t> eviction(coldCaches ? kEvictionBytes : 0);
    for (auto _ : state) {
        if (coldCaches) {
            state.PauseTiming();
            EvictCaches(eviction);
            state.ResumeTiming();
        }
        RenderScreen();
    }
    state.counters["tracks"] = AlbumTrackCount();
    MainDisplay = nullptr;
}
void BM_RenderScreen(benchmark::State& state) {
    RenderScreens(state, false);
}
void BM_RenderScreenColdCaches(benchmark::State& state) {
    RenderScreens(state, true);
}
void ScreenSizes(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{240}, {320}, {AlbumList, FileList, CoverWithOverlay, TrackList}})
        ->ArgsProduct({{480}, {640}, {AlbumList, FileList, CoverWithOverlay, TrackList}})
        ->ArgNames({"w", "h", "screen"})
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_RenderScreen)->Apply(ScreenSizes);
BENCHMARK(BM_RenderScreenColdCaches)->Apply(ScreenSizes);

void BM_CopyBackBuffer(benchmark::State& state) {
    const auto bytes = static_cast<size_t>(state.range(0) * state.range(1) * 2);
    std::vector<uint8_t> from(bytes, 0x55);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBackBuffer)
    ->Args({240, 320})
    ->Args({480, 640})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zeplo

BENCHMARK_MAIN();
