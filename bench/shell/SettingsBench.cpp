// What a settings save costs the interface thread, and what the disk write behind it costs.
// The store goes to $ZEPLO_BENCH_DIR (default: the temporary folder); point it at the disk the
// settings live on, since an fsync on a RAM-backed folder costs next to nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/Registry.h"
#include "shell/Settings.h"

namespace {

class ConfigFolder {
public:
    ConfigFolder() {
        const char* base = std::getenv("ZEPLO_BENCH_DIR");
        std::string pattern =
            ((base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
             "zeplo-settings-bench-XXXXXX")
                .string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
        }
        zeplo::RegistryReload();
        zeplo::LoadSettings();
    }
    ~ConfigFolder() {
        zeplo::RegistryReload();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

// One step of a volume drag, as the window procedure makes it.
void BM_SaveSettingOnTheCaller(benchmark::State& state) {
    ConfigFolder folder;
    uint32_t volume = 0;
    for (auto _ : state) {
        zeplo::SaveSetting(u"MusicVolume", ++volume & 0xFF);
    }
    zeplo::FlushSettings();
}
BENCHMARK(BM_SaveSettingOnTheCaller);

// The durable write of the whole store (read back, write, fsync, rename) that each step used to wait for.
void BM_SaveSettingAndFlush(benchmark::State& state) {
    ConfigFolder folder;
    uint32_t volume = 0;
    for (auto _ : state) {
        zeplo::SaveSetting(u"MusicVolume", ++volume & 0xFF);
        zeplo::FlushSettings();
    }
}
BENCHMARK(BM_SaveSettingAndFlush)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
