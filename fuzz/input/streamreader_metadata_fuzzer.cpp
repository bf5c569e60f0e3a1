#include <cstdint>
#include <cstdlib>
#include <vector>

#include "input/StreamReader.h"
#include "input/StreamReaderMetadata.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Result {
    std::vector<uint8_t> audio;
    std::vector<uint8_t> block;
    int64_t metaLeft = 0;
};

// Runs the stream through a filter in runs whose lengths come from sizes (cycled; 0 means one byte).
Result Filter(int32_t metaInt, const uint8_t* stream, size_t size, const uint8_t* sizes, size_t sizeCount) {
    zeplo::IcyMetadataFilter filter;
    filter.Reset(metaInt);
    Result result;
    std::vector<uint8_t> run;
    for (size_t at = 0, next = 0; at < size; ++next) {
        size_t length = sizeCount == 0 ? 1 : sizes[next % sizeCount];
        length = length == 0 ? 1 : length;
        length = length < size - at ? length : size - at;
        run.assign(stream + at, stream + at + length);
        const size_t removed = filter.Remove(run.data(), run.size());
        Check(removed <= length);
        result.audio.insert(result.audio.end(), run.begin(),
                            run.begin() + static_cast<long>(length - removed));
        if (filter.BlockCompleted()) {
            Check(filter.BlockLength() == size_t{filter.Block()[0]} * 16 + 1);
            Check(filter.BlockLength() <= zeplo::kMetaBufBytes);
        }
        at += length;
    }
    result.block.assign(filter.Block(), filter.Block() + filter.BlockLength());
    result.metaLeft = filter.MetaLeft();
    return result;
}

} // namespace

// Input: two bytes of interval, one byte n, n bytes of run lengths, then the stream. However the stream
// is split into receives, the audio, the kept block and the position in the stream come out the same as
// when it arrives byte by byte; the kept block's title parses into a terminated text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const int32_t metaInt = static_cast<int32_t>(data[0] | (data[1] << 8)) % 4096;
    const size_t sizeCount = data[2] < size - 3 ? data[2] : size - 3;
    const uint8_t* sizes = data + 3;
    const uint8_t* stream = sizes + sizeCount;
    const size_t streamSize = size - 3 - sizeCount;

    const Result bytewise = Filter(metaInt, stream, streamSize, nullptr, 0);
    const Result split = Filter(metaInt, stream, streamSize, sizes, sizeCount);
    Check(split.audio == bytewise.audio);
    Check(split.block == bytewise.block);
    Check(split.metaLeft == bytewise.metaLeft);
    if (metaInt == 0) {
        Check(split.audio.size() == streamSize);
    }

    char16_t title[zeplo::kStreamTextChars];
    zeplo::ParseStreamTitle(split.block.data(), split.block.size(), title, zeplo::kStreamTextChars);
    bool terminated = false;
    for (char16_t c : title) {
        terminated = terminated || c == 0;
    }
    Check(terminated);
    return 0;
}
