// Text rendering and picture loading, the two costs paid when a list page or a cover changes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include "gfx/Display.h"
#include "gfx/ImageLoader.h"
#include "gfx/Surface.h"
#include "gfx/TextRendering.h"

namespace zeplo {
namespace {

// A photograph-like JPEG (smooth gradients with fine detail, 4:2:0) in a temporary folder.
class JpegFile {
public:
    JpegFile(int32_t width, int32_t height, bool detailed) {
        // The process id keeps parallel runs apart and the width keeps the files of one run apart;
        // two files of the same width would share a name.
        path_ = std::filesystem::temp_directory_path() /
                ("zeplo-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + ".jpg");
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        // The error manager has to be in place before jpeg_create_compress, which already reports
        // through it. The standard one ends the process on a fatal error.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Picks its defaults from in_color_space, so the colour space is set first, and the
        // quality after it or it would be reset.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 85, TRUE);
        jpeg_start_compress(&info, TRUE);
        // One row is reused for the whole picture. Without detail it stays mid-grey, so even the
        // 20000 x 20000 file needs just 60 000 bytes of pixels here.
        std::vector<uint8_t> row(static_cast<size_t>(width) * 3, 128);
        for (int32_t y = 0; y < height; ++y) {
            if (detailed) {
                for (int32_t x = 0; x < width; ++x) {
                    // Red rises from left to right and green from top to bottom; at x = 1499 of
                    // 1500 the value is 254. Blue steps in eighths of the pattern x ^ y, from 0 to
                    // 248, as the fine detail.
                    row[x * 3] = static_cast<uint8_t>(x * 255 / width);
                    row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / height);
                    row[x * 3 + 2] = static_cast<uint8_t>(((x ^ y) & 31) * 8);
                }
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        // jpeg_finish_compress writes out what is still buffered but leaves the file open, so
        // closing it comes last.
        std::fclose(file);
    }
    ~JpegFile() { std::filesystem::remove(path_); }
    // Widens the path byte by byte, which gives the right UTF-16 for an ASCII path.
    std::u16string Path() const {
        const std::string narrow = path_.string();
        return {narrow.begin(), narrow.end()};
    }

private:
    std::filesystem::path path_;
};

// The yardstick for the other figures: one 480 x 640 picture at 2 bytes a pixel, 614 400 bytes per
// iteration.
void BM_MemcpyBackBuffer480x640(benchmark::State& state) {
    std::vector<uint16_t> from(480 * 640, 0x1234), to(480 * 640);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBackBuffer480x640);

// A 40-character title at the single- and double-resolution heights.
void BM_RenderTextTitle40(benchmark::State& state) {
    // The display is never initialised; rendering into a surface gets just its width and height
    // here.
    Display display;
    display.Width = 480;
    display.Height = 640;
    Surface surface;
    const std::u16string title = u"The Long and Winding Road (Remastered 09";
    const auto height = static_cast<int32_t>(state.range(0));
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(surface.RenderText(&display, height, 400, 0xFFFFFF, title, 0, 0, 0, 0));
    }
}
// The argument is the text height that the benchmark passes to RenderText.
BENCHMARK(BM_RenderTextTitle40)->Arg(15)->Arg(30)->Unit(benchmark::kMicrosecond);

// The same title wrapped and centred in the screen's box, as the now-playing screen does it.
void BM_RenderTextBoxedCentred(benchmark::State& state) {
    Display display;
    display.Width = 480;
    display.Height = 640;
    Surface surface;
    const std::u16string title = u"The Long and Winding Road (Remastered 2009 Stereo Version) — The Beatles";
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(
            surface.RenderText(&display, 30, 700, 0xFFFFFF, title, DT_CENTER | DT_WORDBREAK, 1, -70, 0));
    }
}
BENCHMARK(BM_RenderTextBoxedCentred)->Unit(benchmark::kMicrosecond);

void BM_LoadJpeg1500FittedTo480(benchmark::State& state) {
    // Encoded before the loop, so making the file is not timed; the destructor deletes it when the
    // benchmark returns.
    const JpegFile jpeg(1500, 1500, true);
    Display display;
    Surface surface;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        if (!LoadImageFile(surface, &display, jpeg.Path(), ImageFit::FitBox, 480, 480)) {
            // SkipWithError records the failure but does not leave the loop, so the break is
            // needed.
            state.SkipWithError("load failed");
            break;
        }
    }
}
BENCHMARK(BM_LoadJpeg1500FittedTo480)->Unit(benchmark::kMillisecond);

// The worst cover a user may drop in a folder: decoding must stay at an eighth and row by row.
void BM_LoadJpeg20000FittedTo200(benchmark::State& state) {
    // At full size the RGB pixels would take 20000 x 20000 x 3 bytes, or 1.2 GB; at an eighth they
    // are 2500 x 2500 x 3, under 19 MB.
    const JpegFile jpeg(20000, 20000, false);
    Display display;
    Surface surface;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        if (!LoadImageFile(surface, &display, jpeg.Path(), ImageFit::FitBox, 200, 200)) {
            state.SkipWithError("load failed");
            break;
        }
    }
}
// The fixed count keeps the run short, since one load of this file may take long.
BENCHMARK(BM_LoadJpeg20000FittedTo200)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace zeplo

BENCHMARK_MAIN();
