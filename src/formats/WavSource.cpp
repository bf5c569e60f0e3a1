#include "formats/WavSource.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zeplo {

namespace {

// A chunk identifier or size is compared and read as four raw bytes.
bool ReadExact(FileReader& reader, void* buffer, uint32_t count) {
    uint32_t got = 0;
    return reader.Read(buffer, count, &got) && got == count;
}

bool ReadWord(FileReader& reader, uint8_t (&word)[4]) {
    return ReadExact(reader, word, 4);
}

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Is(const uint8_t (&word)[4], const char* id) {
    return std::memcmp(word, id, 4) == 0;
}

// The largest format chunk there is: the 18-byte head and an extension of at most 65535 bytes.
constexpr uint32_t kMaxFormatChunk = 18 + 65535;

bool ReadRiffHeader(FileReader& reader) {
    uint8_t word[4];
    return ReadWord(reader, word) && Is(word, "RIFF") && ReadWord(reader, word) && ReadWord(reader, word) &&
           Is(word, "WAVE");
}

// An odd-sized chunk is followed by a zero pad byte that its size does not count; some writers leave
// it out, so a byte that is not zero is the next chunk's.
bool SkipPadByte(FileReader& reader, uint32_t size) {
    if ((size & 1) == 0) {
        return true;
    }
    uint8_t pad = 0;
    uint32_t got = 0;
    if (!reader.Read(&pad, 1, &got)) {
        return false;
    }
    return got == 0 || pad == 0 || reader.Seek(-1, SeekOrigin::Current) != NoPosition;
}

// Skips chunks up to "fmt " and reads it whole; the reader is left behind it and its pad byte.
bool ReadFormatChunk(FileReader& reader, std::vector<uint8_t>* chunk) {
    uint8_t word[4];
    while (true) {
        if (!ReadWord(reader, word)) {
            return false;
        }
        bool isFormat = Is(word, "fmt ");
        uint8_t size[4];
        if (!ReadWord(reader, size)) {
            return false;
        }
        if (isFormat) {
            uint32_t bytes = Le32(size);
            if (bytes > kMaxFormatChunk) {
                return false;
            }
            chunk->resize(bytes);
            return ReadExact(reader, chunk->data(), bytes) && SkipPadByte(reader, bytes);
        }
        if (reader.Seek(Le32(size), SeekOrigin::Current) == NoPosition || !SkipPadByte(reader, Le32(size))) {
            return false;
        }
    }
}

// Walks the chunk headers behind the format chunk up to "data" (a "fact" on the way gives the sample
// count), and leaves the reader at the data. Chunks are skipped by their sizes, never searched for:
// tag text such as a LIST title holding "data" is no chunk. A data chunk of size 0 is passed over.
bool FindDataChunk(FileReader& reader, WavState* state) {
    state->HasFact = false;
    for (;;) {
        uint8_t word[4];
        uint8_t size[4];
        if (!ReadWord(reader, word) || !ReadWord(reader, size)) {
            return false;
        }
        const uint32_t bytes = Le32(size);
        if (Is(word, "data") && bytes != 0) {
            const uint64_t at = reader.Seek(0, SeekOrigin::Current);
            if (at == NoPosition) {
                return false;
            }
            state->DataStart = at;
            state->DataSize = bytes;
            return true;
        }
        int64_t skip = bytes;
        if (Is(word, "fact") && bytes >= 4) {
            uint8_t count[4];
            if (!ReadWord(reader, count)) {
                return false;
            }
            state->HasFact = true;
            state->FactCount = Le32(count);
            skip -= 4;
        }
        if (reader.Seek(skip, SeekOrigin::Current) == NoPosition || !SkipPadByte(reader, bytes)) {
            return false;
        }
    }
}

enum class ReadResult { Data, End, Error };

// One read of the data under DecodeLock: a system error fails the playback, nothing read ends it.
ReadResult ReadData(DecodeContext& context, WavState& state, uint8_t* buffer, uint32_t count, uint32_t* got) {
    *got = 0;
    if (count == 0) {
        return ReadResult::End;
    }
    if (!context.Reader.Read(buffer, count, got)) {
        return ReadResult::Error;
    }
    state.DataRead += *got;
    return *got == 0 ? ReadResult::End : ReadResult::Data;
}

int32_t PlayPcm(DecodeContext& context, WavState& state) {
    // Whole frames only: a partial frame at the end of the data is not played.
    const uint32_t frameBytes = state.TargetFormat.BlockAlign;
    while (!context.StopRequested.load()) {
        if (!context.Cursor.HasBuffer()) {
            context.TakeBuffer();
            if (!context.Cursor.HasBuffer()) {
                return kPlayError; // the output has closed
            }
        }
        uint32_t got = 0;
        ReadResult result;
        bool dataLeft; // a seek moves DataRead under the lock
        {
            CountedLockGuard guard(context.DecodeLock);
            if (context.SeekRequested.load()) {
                context.ResetAfterSeek();
                continue;
            }
            const std::span<uint8_t> free = context.Cursor.Free();
            uint32_t count = std::min(static_cast<uint32_t>(free.size()), state.DataSize - state.DataRead);
            count -= count % frameBytes;
            result = ReadData(context, state, free.data(), count, &got);
            got -= got % frameBytes;
            context.ApplyPreamp(free.first(got));
            dataLeft = state.DataRead < state.DataSize;
        }
        if (result == ReadResult::Error) {
            return kPlayError;
        }
        if (result == ReadResult::End || got == 0) {
            return kPlayEnded;
        }
        context.Cursor.Fill(got);
        context.QueueCurrent();
        if (!dataLeft) {
            return kPlayEnded;
        }
    }
    return kPlayStopped;
}

int32_t PlayConverted(DecodeContext& context, WavState& state) {
    while (true) {
        if (context.StopRequested.load()) {
            return kPlayStopped;
        }
        context.QueueCurrent();
        context.TakeBuffer();
        if (!context.Cursor.HasBuffer()) {
            return kPlayError; // the output has closed
        }
        uint32_t got = 0;
        ReadResult result;
        bool dataLeft; // a seek moves DataRead under the lock
        {
            CountedLockGuard guard(context.DecodeLock);
            if (context.SeekRequested.load()) {
                context.ResetAfterSeek();
                state.Stream.Reset();
                continue;
            }
            uint32_t count =
                std::min({state.Stream.SourceSizeFor(context.Cursor.Space()), state.DataSize - state.DataRead,
                          static_cast<uint32_t>(state.SourceBuffer.size())});
            result = ReadData(context, state, state.SourceBuffer.data(), count, &got);
            dataLeft = state.DataRead < state.DataSize;
        }
        if (result == ReadResult::Error) {
            return kPlayError;
        }
        // The conversion may still hold output of a block larger than one buffer.
        if (result == ReadResult::End && !state.Stream.HasPendingOutput()) {
            return kPlayEnded;
        }
        const std::span<uint8_t> free = context.Cursor.Free();
        AcmStreamHeader header{state.SourceBuffer.data(), got, 0, free.data(), context.Cursor.Space(), 0};
        if (!state.Stream.Convert(&header)) {
            return kPlayError;
        }
        context.ApplyPreamp(free.first(header.DestinationUsed));
        context.Cursor.Fill(header.DestinationUsed);
        if (!dataLeft && !state.Stream.HasPendingOutput()) {
            return kPlayEnded;
        }
    }
}

} // namespace

bool WavSource::Open(DecodeContext& context, const std::u16string& path) {
    if (!context.Reader.Open(path)) {
        return false;
    }
    context.Path = path;
    auto state = std::make_unique<WavState>();
    bool converted = false;
    if (ReadLayout(context.Reader, state.get())) {
        converted = !PlaysDirectly(*state);
        if (!converted || state->Stream.Open(state->SourceFormat, state->TargetFormat)) {
            context.TotalFrames.store(TotalFrames(*state));
            context.Format = FormatInfo{};
            context.Format.Channels = state->TargetFormat.Channels;
            context.Format.SampleRate = static_cast<int32_t>(state->TargetFormat.SamplesPerSec);
            context.Format.Bitrate =
                static_cast<int32_t>(static_cast<uint64_t>(state->Source.AvgBytesPerSec) * 8 / 1000);
            if (converted) {
                // Whole units only: the conversion drops a partial one, which would shift every
                // later piece (a 4096-byte piece of 6-byte frames leaves 4 bytes over).
                const uint32_t unit = std::max<uint32_t>(state->Stream.SourceUnitBytes(), 1);
                state->SourceBuffer.resize(std::max(unit, kSourcePieceBytes - kSourcePieceBytes % unit));
            }
            context.State = std::move(state);
            context.Kind = FormatKind::Wav;
            return true;
        }
    }
    context.CloseSource();
    context.Path.clear();
    return false;
}

bool WavSource::Seek(DecodeContext& context, int32_t ms) {
    WavState* state = context.StateAs<WavState>();
    if (!state) {
        return false;
    }
    uint32_t targetFrame = 0;
    uint64_t offset = std::min<uint64_t>(DataOffsetFor(*state, ms, &targetFrame), state->DataSize);
    if (context.Reader.Seek(static_cast<int64_t>(state->DataStart + offset), SeekOrigin::Begin) ==
        NoPosition) {
        return false;
    }
    context.SeekRequested.store(1);
    context.PositionBase.store(targetFrame);
    context.DiscardQueuedAudio();
    state->DataRead = static_cast<uint32_t>(offset);
    return true;
}

void WavSource::Rewind(DecodeContext& context) {
    // The finish step runs this on the decoder thread, beside a seek from the window thread.
    CountedLockGuard guard(context.DecodeLock);
    Seek(context, 0);
}

void WavSource::Close(DecodeContext& context) {
    context.CloseSource();
}

int32_t WavSource::PlayFile(DecodeContext& context) {
    WavState* state = context.StateAs<WavState>();
    if (!state) {
        return kPlayError;
    }
    return PlaysDirectly(*state) ? PlayPcm(context, *state) : PlayConverted(context, *state);
}

bool WavSource::GetTrackInfo(DecodeContext&, TrackInfo&) {
    return false;
}

uint32_t WavSource::BitsPerSample(const DecodeContext& context) {
    WavState* state = context.StateAs<WavState>();
    return state ? state->TargetFormat.BitsPerSample : 16;
}

bool WavSource::Probe(const std::u16string& path) {
    FileReader reader;
    std::vector<uint8_t> chunk;
    WaveFormatEx target;
    return reader.Open(path) && ReadRiffHeader(reader) && ReadFormatChunk(reader, &chunk) &&
           AcmStream::SuggestFormat(chunk, &target);
}

bool WavSource::ReadLayout(FileReader& reader, WavState* state) {
    if (reader.Seek(0, SeekOrigin::Begin) != 0 || !ReadRiffHeader(reader) ||
        !ReadFormatChunk(reader, &state->SourceFormat)) {
        return false;
    }
    WaveFormatChunk format;
    WaveFormatEx suggested;
    if (!ReadWaveFormat(state->SourceFormat, &format) || format.Format.BlockAlign > kMaxBlockAlign ||
        !AcmStream::SuggestFormat(state->SourceFormat, &suggested)) {
        return false;
    }
    state->Source = format.Format;
    state->SourceTag = format.Tag;
    if (PlaysDirectly(*state)) {
        state->TargetFormat = state->Source;
        state->TargetFormat.ExtraSize = 0;
    } else {
        state->TargetFormat = suggested;
    }

    if (!FindDataChunk(reader, state)) {
        return false;
    }
    uint64_t size = reader.GetSize();
    uint64_t remaining = size > state->DataStart ? size - state->DataStart : 0;
    if (remaining < state->DataSize) {
        state->DataSize = static_cast<uint32_t>(remaining);
    }
    state->DataRead = 0;
    return true;
}

bool WavSource::PlaysDirectly(const WavState& state) {
    const WaveFormatEx& f = state.Source;
    return f.FormatTag == kWaveFormatPcm && (f.BitsPerSample == 8 || f.BitsPerSample == 16);
}

uint32_t WavSource::TotalFrames(const WavState& state) {
    const WaveFormatEx& f = state.Source;
    if (state.SourceTag == kWaveFormatPcm) {
        // The conversion has checked that the block align is the frame size.
        return f.BlockAlign == 0 ? 0 : state.DataSize / f.BlockAlign;
    }
    if (state.HasFact) {
        return state.FactCount;
    }
    if (f.AvgBytesPerSec == 0) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(state.DataSize / f.AvgBytesPerSec) * f.SamplesPerSec);
}

uint64_t WavSource::DataOffsetFor(const WavState& state, int32_t ms, uint32_t* targetFrame) {
    const WaveFormatEx& f = state.Source;
    double frame = static_cast<double>(f.SamplesPerSec) * ms / 1000.0;
    *targetFrame = frame >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(frame);
    if (state.SourceTag == kWaveFormatPcm) {
        return static_cast<uint64_t>(static_cast<double>(f.BlockAlign) * *targetFrame);
    }
    uint64_t offset = static_cast<uint64_t>(static_cast<double>(f.AvgBytesPerSec) * ms / 1000.0);
    return f.BlockAlign == 0 ? offset : offset - offset % f.BlockAlign;
}

} // namespace zeplo
