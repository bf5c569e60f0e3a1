// The library's costs: listing a large tree against a plain directory walk, and building the track
// list of an album whose files carry large embedded pictures.
#include "engine/EngineApi.h"
#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/ListPictures.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/Folders.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace zeplo {
namespace {

namespace fs = std::filesystem;

// A folder under the temporary folder, removed at exit.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& name) {
        path_ =
            (fs::temp_directory_path() / ("zeplo-bench-" + name + "-" + std::to_string(getpid()))).string();
        // Clears what an earlier run with the same process id may have left, so the folder starts
        // empty and the file counts hold.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~BenchFolder() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// 200 folders of 100 (empty) music files: 20 000 files.
const BenchFolder& LargeTree() {
    // Built on first use and then shared by the scan and the plain walk, so both are measured on
    // the same files and neither times their creation.
    static const BenchFolder tree = [] {
        BenchFolder folder("tree");
        for (int f = 0; f < 200; ++f) {
            const std::string album = folder.Path() + "/Album " + std::to_string(f);
            fs::create_directories(album);
            for (int t = 0; t < 100; ++t) {
                std::ofstream(album + "/Track " + std::to_string(t) + ".mp3");
            }
        }
        return folder;
    }();
    return tree;
}

// Screen and layout sizes are equal at scale 1. The scrolling benchmark sets a scale of 2 instead,
// where 240 x 320 of layout cover 480 x 640 pixels.
void SetSmallScreen() {
    ScreenMetrics.ScreenWidth = ScreenMetrics.LayoutWidth = 240;
    ScreenMetrics.ScreenHeight = ScreenMetrics.LayoutHeight = 320;
    ScreenMetrics.Scale = 1;
}

void BM_ScanFileList(benchmark::State& state) {
    SetSmallScreen();
    const std::string root = LargeTree().Path();
    // ScanFileList takes no arguments: the folder to list is this global, so it has to be set
    // before the loop.
    ListFolder.assign(root.begin(), root.end());
    for (auto _ : state) {
        ScanFileList();
        benchmark::DoNotOptimize(FileCount());
    }
    state.counters["files"] = FileCount();
}
BENCHMARK(BM_ScanFileList)->Unit(benchmark::kMillisecond);

// What find does: readdir with the entry types, every name joined to its folder, nothing sorted.
void Walk(const std::string& folder, std::vector<std::string>& out) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Without this the walk would enter the same folder again through "." and climb out of the
        // tree through "..".
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = folder + "/" + name;
        // The type comes with the entry, which saves a stat call per name. A symbolic link has a
        // type of its own and is listed, not followed, so links cannot make the walk run in
        // circles.
        if (entry->d_type == DT_DIR) {
            Walk(path, out);
        } else {
            out.push_back(std::move(path));
        }
    }
    closedir(dir);
}

void BM_PlainDirectoryWalk(benchmark::State& state) {
    const std::string root = LargeTree().Path();
    std::vector<std::string> paths;
    for (auto _ : state) {
        // Keeps the vector's capacity, so later iterations do not pay for growing it again.
        paths.clear();
        Walk(root, paths);
        benchmark::DoNotOptimize(paths.data());
    }
    state.counters["files"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_PlainDirectoryWalk)->Unit(benchmark::kMillisecond);

// The file list of 50 000 files at 480 x 640, scrolled from top to bottom a screen at a time with every
// row drawn on the way, as the worker draws them. Counts the process's peak resident memory.
void BM_ScrollFiftyThousandFiles(benchmark::State& state) {
    static const BenchFolder tree = [] {
        BenchFolder folder("fifty");
        for (int f = 0; f < 500; ++f) {
            const std::string album = folder.Path() + "/Album " + std::to_string(f);
            fs::create_directories(album);
            for (int t = 0; t < 100; ++t) {
                std::ofstream(album + "/Track " + std::to_string(t) + ".mp3");
            }
        }
        return folder;
    }();
    ScreenMetrics.ScreenWidth = 480;
    ScreenMetrics.ScreenHeight = 640;
    ScreenMetrics.LayoutWidth = 240;
    ScreenMetrics.LayoutHeight = 320;
    ScreenMetrics.Scale = 2;
    LayoutMetrics.TrackRowHeight = LayoutMetrics.AlbumRowHeight = 56;
    ListFolder.assign(tree.Path().begin(), tree.Path().end());
    // Scanned once ahead of the loop, so the timing covers the scrolling and drawing alone.
    ScanFileList();
    // Stays 0 throughout, so the drawing is never asked to stop early.
    const std::atomic<int32_t> abort{0};
    Surface window;
    for (auto _ : state) {
        // Steps by whole screens, and the last step may reach past the end: a height of 1500 on a
        // 640-pixel screen is visited at 0, 640 and 1280.
        for (int32_t y = 0; y < FileListImage.Height(); y += ScreenMetrics.ScreenHeight) {
            FileListImage.CopyTo(window, ScreenMetrics.ScreenWidth, ScreenMetrics.ScreenHeight, 0, y);
            FileListImage.DrawDeferredRows(RenderFileRowLabel, abort);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["files"] = FileCount();
    // Linux gives ru_maxrss in kilobytes, so this is in megabytes. It is the peak of the whole
    // process, so benchmarks that ran earlier in it count too; run this one alone for a clear
    // figure.
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Bands x rows per band x pixels per row x 2 bytes per pixel; a row of 480 pixels takes 960
    // bytes.
    state.counters["cache_MB"] = static_cast<double>(FileListImage.Capacity()) * ListPicture::BandHeight *
                                 ScreenMetrics.ScreenWidth * 2 / (1024.0 * 1024.0);
}
BENCHMARK(BM_ScrollFiftyThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift));
    }
}

// A frame is a four-character id, the size of the body without this 10-byte header, two zero flag
// bytes and the body. Version 2.3 stores the size as a plain 32-bit number, unlike the size of the
// whole tag.
void PutFrame(std::string& tag, const char* id, const std::string& body) {
    tag += id;
    PutBigEndian(tag, static_cast<uint32_t>(body.size()));
    tag.append(2, '\0');
    tag += body;
}

// An ID3v2.3 tag with a title and a picture of pictureBytes, in front of the audio of a real MP3.
std::string TaggedTrack(const std::string& title, size_t pictureBytes, const std::string& audio) {
    std::string frames;
    // The leading zero byte selects ISO-8859-1 for the text.
    PutFrame(frames, "TIT2", std::string(1, '\0') + title);
    // The body holds the text encoding, the zero-ended MIME type, picture type 3 (front cover), an
    // empty description and the picture. The filler is not a real JPEG; its 0x55 bytes cannot pass
    // for an MPEG sync word, which starts with 0xFF.
    PutFrame(frames, "APIC",
             std::string(1, '\0') + "image/jpeg" + '\0' + '\x03' + '\0' + std::string(pictureBytes, 'U'));
    std::string tag = "ID3";
    // Version 3, revision 0 and no flags. They are added one by one because a zero inside a string
    // literal would end it.
    tag += '\x03';
    tag += '\0';
    tag += '\0';
    const auto size = static_cast<uint32_t>(frames.size());
    // The tag size is written as four bytes of 7 bits, the top bit clear. A 1 MiB picture and the
    // title "Track 0" make 1 048 618 bytes of frames, written as 00 40 00 2A.
    for (int shift = 21; shift >= 0; shift -= 7) {
        tag.push_back(static_cast<char>((size >> shift) & 0x7F));
    }
    return tag + frames + audio;
}

// The argument is the size of each track's embedded picture, so the two runs show what reading the
// pictures costs.
void BM_BuildAlbumTrackList(benchmark::State& state) {
    SetSmallScreen();
    const auto pictureBytes = static_cast<size_t>(state.range(0));
    const BenchFolder album("album-" + std::to_string(pictureBytes));
    std::ifstream in(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/cbr128.mp3", std::ios::binary);
    const std::string audio((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int t = 0; t < 20; ++t) {
        // Starting at 10 gives each name two digits, so sorting by name keeps the track order and
        // 10.mp3 is "Track 0", which the check below relies on.
        std::ofstream(album.Path() + "/" + std::to_string(10 + t) + ".mp3", std::ios::binary)
            << TaggedTrack("Track " + std::to_string(t), pictureBytes, audio);
    }
    // The engine is a global, set up before the list is built and kept until ReadTrackRow is done.
    // It is set back to null below so that no pointer to the destroyed engine remains.
    InfoEngine = PlayerEngineCreate();
    const std::string first = album.Path() + "/10.mp3";
    const std::u16string path(first.begin(), first.end());
    for (auto _ : state) {
        BuildAlbumTrackList(path, false);
        benchmark::DoNotOptimize(AlbumTrackCount());
    }
    std::u16string title;
    std::u16string length;
    ReadTrackRow(path, title, length);
    // Checks outside the timed loop that the work was really done: a missing fixture, for example,
    // would leave the files without audio and the length could not come out as 0:02.
    if (AlbumTrackCount() != 20 || title != u"Track 0" || length != u"0:02") {
        state.SkipWithError("the album's tags or lengths were not read");
    }
    state.counters["tracks"] = AlbumTrackCount();
    PlayerEngineDestroy(InfoEngine);
    InfoEngine = nullptr;
}
// Runs once without picture data and once with 1 MiB per track, 20 MiB for the album.
BENCHMARK(BM_BuildAlbumTrackList)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zeplo

BENCHMARK_MAIN();
