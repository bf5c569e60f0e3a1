#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio/BassBoost.h"
#include "audio/Echo.h"
#include "audio/Flanger.h"
#include "audio/StereoWidening.h"
#include "audio/WaveOutput.h"
#include "platform/audio/AudioBackends.h"

namespace zeplo {
namespace {

constexpr uint32_t kRate = 44100;

// One second of 44.1 kHz stereo music-like signal: two sines, left and right apart.
std::vector<int16_t> OneSecond() {
    std::vector<int16_t> samples(kRate * 2);
    for (uint32_t i = 0; i < kRate; ++i) {
        samples[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * std::numbers::pi * 220 * i / kRate));
        samples[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * std::numbers::pi * 330 * i / kRate));
    }
    return samples;
}

// Each effect alone and the whole chain in the engine's order, over one second per iteration in
// 16 KB buffers; the reported rate is seconds of audio per second.
void BM_Effects(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    Flanger flanger;
    StereoWidening widening;
    BassBoost bass;
    Echo single(Echo::Mode::Single);
    Echo repeating(Echo::Mode::Repeating);
    flanger.Prepare(kRate);
    bass.Design(2, kRate);
    single.Prepare(2, kRate);
    repeating.Prepare(2, kRate);
    const bool chain = which == 5;
    flanger.Set({1, 0, which == 0 || chain ? 50 : 0});
    widening.Set({which == 1 || chain ? 1 : 0, 0, 50});
    bass.SetLevel(which == 2 || chain ? 10 : 0);
    single.Set({which == 3 || chain ? 1 : 0, 100, 30});
    repeating.Set({which == 4 || chain ? 1 : 0, 150, 30});
    const std::vector<int16_t> source = OneSecond();
    std::vector<int16_t> samples = source;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        samples = source;
        auto* data = reinterpret_cast<uint8_t*>(samples.data());
        const uint32_t total = static_cast<uint32_t>(samples.size() * 2);
        for (uint32_t at = 0; at < total; at += 16384) {
            const uint32_t bytes = std::min<uint32_t>(16384, total - at);
            flanger.Process(16, {data + at, bytes});
            widening.Process(16, {data + at, bytes});
            bass.Process(16, {data + at, bytes});
            single.Process(16, {data + at, bytes});
            repeating.Process(16, {data + at, bytes});
        }
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations());
    static const char* const kNames[] = {"flanger",     "widening",       "bass",
                                         "single echo", "repeating echo", "chain"};
    state.SetLabel(kNames[which]);
}
BENCHMARK(BM_Effects)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

struct CountingSink : AudioSink {
    std::atomic<uint64_t> bytes{0};
    bool Begin(const PcmFormat&) override { return true; }
    bool Write(std::span<const uint8_t> written) override {
        bytes += written.size();
        return true;
    }
    void End() override {}
};

// The decoder's side of the unpaced output: take, fill, write one second of audio in ring buffers,
// then drain. Bounds what the output adds to a decode through the file device.
void BM_WaveOutputUnpaced(benchmark::State& state) {
    auto sink = std::make_shared<CountingSink>();
    WaveOutput output(CreateFileAudioBackend(sink));
    output.Open(2, kRate, 16);
    const std::vector<int16_t> source = OneSecond();
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
    const uint32_t total = static_cast<uint32_t>(source.size() * 2);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        for (uint32_t at = 0; at < total; at += output.BufferBytes()) {
            WaveHeader* header = output.GetFreeBuffer();
            const uint32_t count = std::min(output.BufferBytes(), total - at);
            std::memcpy(header->Data, bytes + at, count);
            header->BytesRecorded = count;
            output.Write(header);
        }
        while (output.IsDrained() == 0) {
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * total);
}
BENCHMARK(BM_WaveOutputUnpaced)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zeplo

BENCHMARK_MAIN();
