#include <benchmark/benchmark.h>

#include <string>

#include "input/StreamReader.h"
#include "input/StreamReaderMetadata.h"
#include "support/IcyMetadata.h"
#include "support/LoopbackServer.h"

// What the stream path costs per byte: the metadata filter alone, and the whole reader (socket, receiving
// thread, filter, block hand-over, Read) against a loopback server that sends as fast as it can. The
// reader's figure is process CPU, so it includes the server's sending; at 128 kbit/s (16000 bytes a
// second) the share of a core is 16000 / bytes_per_second.
namespace zeplo {
namespace {

constexpr int32_t kMetaInt = 16000;

// Intervals of audio, each followed by a metadata block (a title every fourth, else empty).
std::string IcyWire(int intervals) {
    std::string wire;
    for (int i = 0; i < intervals; ++i) {
        wire.append(kMetaInt, static_cast<char>(i));
        wire += i % 4 == 0 ? test::MetaBlock("StreamTitle='Artist - Song " + std::to_string(i) + "';")
                           : std::string(1, '\0');
    }
    return wire;
}

void BM_MetadataFilter(benchmark::State& state) {
    const std::string wire = IcyWire(64);
    std::string run;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        IcyMetadataFilter filter;
        filter.Reset(kMetaInt);
        for (size_t at = 0; at < wire.size(); at += kStreamBlockBytes) {
            run.assign(wire, at, kStreamBlockBytes);
            benchmark::DoNotOptimize(filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size()));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_MetadataFilter);

void BM_StreamReaderLoopback(benchmark::State& state) {
    const std::string wire = IcyWire(64);
    test::LoopbackServer server([&](test::LoopbackConnection& c, const std::string&) {
        if (!c.Send("ICY 200 OK\r\nicy-name: Bench\r\nicy-metaint: " + std::to_string(kMetaInt) +
                    "\r\n\r\n")) {
            return;
        }
        while (c.Send(wire)) {
        }
    });
    StreamReader reader;
    const std::string url = server.Url("/");
    if (!reader.SetUrl(std::u16string(url.begin(), url.end())) || !reader.Start()) {
        state.SkipWithError("the loopback stream did not start");
        return;
    }
    std::string buffer(1 << 20, '\0');
    uint32_t got = 0;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
        if (!reader.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got)) {
            state.SkipWithError("the loopback stream ended");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
    reader.Stop();
}
BENCHMARK(BM_StreamReaderLoopback)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zeplo

BENCHMARK_MAIN();
