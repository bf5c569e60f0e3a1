// Recognising MPEG audio: frame headers, the sync search, the probe and the two ways of measuring.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/Mp3Source.h"
#include "input/FileReader.h"

namespace zeplo {

namespace {

constexpr uint16_t kBitrates[2][3][15] = {
    // MPEG-1, layers I, II, III
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and MPEG-2.5
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

constexpr uint32_t kSampleRates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

constexpr uint32_t kProbeBytes = 4096;
constexpr uint32_t kSyncWindow = 512;

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// 1, 2 or 3 (MPEG-2.5) from the second header byte.
int32_t VersionOfByte(uint8_t byte1) {
    if ((byte1 & 0x10) == 0) {
        return 3;
    }
    return (byte1 & 0x08) != 0 ? 1 : 2;
}

int32_t LayerOfByte(uint8_t byte1) {
    return 4 - ((byte1 >> 1) & 3);
}

bool SeekTo(ByteSource& file, uint64_t position) {
    return file.Seek(static_cast<int64_t>(position), SeekOrigin::Begin) != NoPosition;
}

bool ReadExactly(ByteSource& file, uint8_t* bytes, uint32_t count) {
    uint32_t got = 0;
    return file.Read(bytes, count, &got) && got == count;
}

uint32_t ClampFrames(uint64_t frames) {
    return static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
}

// Side information lies between the header and a Xing or VBRI header.
uint32_t SideInfoBytes(const FormatInfo& format) {
    if (format.Version == 1) {
        return format.Channels == 1 ? 17 : 32;
    }
    return format.Channels == 1 ? 9 : 17;
}

// What a Xing (or LAME "Info") or VBRI header right after the side information of the first frame
// says: its frame count (0 without such a header; the header's own frame is not counted), the byte
// count of the stream it was written for (0 when it gives none), whether the frames vary in size
// ("Info" is LAME's header of a constant-rate file), and LAME's delay and padding.
struct VbrHeader {
    bool Present = false;
    uint32_t Count = 0;
    uint32_t Bytes = 0;
    bool ConstantRate = false;
    bool HasLame = false;
    uint32_t Delay = 0;   // encoder delay, sample frames before the music
    uint32_t Padding = 0; // sample frames behind it in the last frame
};

// LAME's tag behind a Xing or Info header (LAME and the encoders built on it write it): the delay
// and the padding, twelve bits each, 21 bytes into it.
void ReadLameTag(const uint8_t* tag, VbrHeader& vbr) {
    if (std::memcmp(tag, "LAME", 4) != 0 && std::memcmp(tag, "Lavc", 4) != 0 &&
        std::memcmp(tag, "Lavf", 4) != 0) {
        return;
    }
    vbr.HasLame = true;
    vbr.Delay = uint32_t{tag[21]} << 4 | tag[22] >> 4;
    vbr.Padding = (uint32_t{tag[22]} & 0x0F) << 8 | tag[23];
}

// False when the header is there but its count cannot be read.
bool ReadVbrHeader(ByteSource& file, uint64_t framePosition, const FormatInfo& format, VbrHeader& vbr) {
    vbr = {};
    // Xing: tag, flags, then frames, bytes, the 100-byte table and the quality as the flags say, then
    // LAME's 36-byte tag. VBRI: tag, version, delay, quality, bytes, frames.
    constexpr uint32_t kLameBytes = 36;
    uint8_t header[4 + 4 + 4 + 4 + 100 + 4 + kLameBytes];
    if (!SeekTo(file, framePosition + 4 + SideInfoBytes(format)) || !ReadExactly(file, header, 4)) {
        return false;
    }
    vbr.ConstantRate = std::memcmp(header, "Info", 4) == 0;
    const bool xing = vbr.ConstantRate || std::memcmp(header, "Xing", 4) == 0;
    const bool vbri = std::memcmp(header, "VBRI", 4) == 0;
    if (!xing && !vbri) {
        return true;
    }
    vbr.Present = true;
    const uint32_t countAt = xing ? 8 : 14;
    uint32_t got = 0;
    if (!file.Read(header + 4, sizeof(header) - 4, &got) || got + 4 < countAt + 4) {
        return false;
    }
    const uint32_t held = got + 4;
    vbr.Count = BigEndian32(header + countAt);
    if (vbri) {
        vbr.Bytes = BigEndian32(header + 10);
        return true;
    }
    const uint32_t flags = BigEndian32(header + 4);
    uint32_t at = 8 + ((flags & 1) != 0 ? 4 : 0);
    if ((flags & 2) != 0 && at + 4 <= held) {
        vbr.Bytes = BigEndian32(header + at);
    }
    at += ((flags & 2) != 0 ? 4 : 0) + ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);
    if (at + kLameBytes <= held) {
        ReadLameTag(header + at, vbr);
    }
    return true;
}

// LAME's delay and padding as the decoder sees them: libmad's synthesis adds 529 samples of its own in
// front. A tag whose figures exceed the frames is not trusted; its padding only when the header still
// describes the file (wholeFile). musicFrames is the length heard.
Mp3Trim TrimOf(const VbrHeader& vbr, uint64_t decodedFrames, bool wholeFile, uint32_t& musicFrames) {
    constexpr uint32_t kDecoderDelay = 529;
    musicFrames = ClampFrames(decodedFrames);
    if (!vbr.HasLame || uint64_t{vbr.Delay} + vbr.Padding >= decodedFrames) {
        return {};
    }
    const uint32_t padding = wholeFile ? vbr.Padding : 0;
    musicFrames = ClampFrames(decodedFrames - vbr.Delay - padding);
    return {vbr.Delay + kDecoderDelay, wholeFile};
}

// Whether a header's byte count is that of the file's audio (a writer may count the tag in front, and
// the header's own frame): else the file was cut short, or streams were joined behind the first.
bool DescribesFile(uint32_t headerBytes, uint64_t audioStart, uint64_t audioBytes, uint32_t frameBytes) {
    const uint64_t slack = 2 * uint64_t{frameBytes} + 128;
    return headerBytes == 0 ||
           (headerBytes + slack >= audioBytes && headerBytes <= audioStart + audioBytes + slack);
}

// Where the audio begins: behind an ID3v2 tag at byte 0 (and its footer), else byte 0.
uint64_t Id3v2End(ByteSource& file, uint64_t size) {
    uint8_t header[10];
    if (!SeekTo(file, 0) || !ReadExactly(file, header, 10) || std::memcmp(header, "ID3", 3) != 0) {
        return 0;
    }
    const uint64_t tagSize = (uint64_t{header[6] & 0x7Fu} << 21) | (uint64_t{header[7] & 0x7Fu} << 14) |
                             (uint64_t{header[8] & 0x7Fu} << 7) | (header[9] & 0x7Fu);
    const uint64_t end = 10 + tagSize + ((header[5] & 0x10) != 0 ? 10 : 0);
    return end < size ? end : 0;
}

// The bytes from the first frame to the end of the audio: a trailing ID3v1 tag is not audio.
uint64_t AudioBytesFrom(ByteSource& file, uint64_t start, uint64_t size) {
    uint64_t end = size;
    uint8_t tag[3];
    if (size >= start + 128 && SeekTo(file, size - 128) && ReadExactly(file, tag, 3) &&
        std::memcmp(tag, "TAG", 3) == 0) {
        end -= 128;
    }
    return end - std::min(end, start);
}

} // namespace

namespace MpegHeader {

bool IsValid(uint32_t header) {
    const uint32_t layer = (header >> 17) & 3;
    const uint32_t bitrate = (header >> 12) & 0xF;
    const uint32_t rate = (header >> 10) & 3;
    return header > 0xFFDFFFFFu && layer != 0 && bitrate != 0 && bitrate != 15 && rate != 3;
}

bool IsSync(const uint8_t* bytes) {
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0 &&
           (bytes[2] >> 4) != 0xF && (bytes[2] >> 4) != 0 && (bytes[2] & 0x0C) != 0x0C;
}

bool Parse(const uint8_t* bytes, FormatInfo& info) {
    const uint32_t header = BigEndian32(bytes);
    if (!IsValid(header)) {
        return false;
    }
    info = {};
    info.Version = VersionOfByte(bytes[1]);
    info.Layer = LayerOfByte(bytes[1]);
    info.Channels = ((header >> 6) & 3) == 3 ? 1 : 2;
    info.Bitrate = kBitrates[info.Version == 1 ? 0 : 1][info.Layer - 1][(header >> 12) & 0xF];
    info.SampleRate = static_cast<int32_t>(kSampleRates[info.Version - 1][(header >> 10) & 3]);
    const int32_t padding = (header >> 9) & 1;
    const int32_t bitsPerSecond = info.Bitrate * 1000;
    if (info.Layer == 1) {
        info.FrameBytes = (12 * bitsPerSecond / info.SampleRate + padding) * 4;
        info.FrameSamples = 384;
    } else if (info.Layer == 2 || info.Version == 1) {
        info.FrameBytes = 144 * bitsPerSecond / info.SampleRate + padding;
        info.FrameSamples = 1152;
    } else {
        info.FrameBytes = 72 * bitsPerSecond / info.SampleRate + padding;
        info.FrameSamples = 576;
    }
    return true;
}

bool SameStream(const FormatInfo& a, const FormatInfo& b) {
    return a.Version == b.Version && a.Layer == b.Layer && a.SampleRate == b.SampleRate;
}

} // namespace MpegHeader

namespace {

// Searches 512-byte windows from the file position; the last three bytes of a window stay for the
// next one so that a header across the seam is found.
uint64_t SearchSync(ByteSource& file, bool matching, int32_t version, int32_t layer) {
    CountedLockGuard guard(file.SequenceLock());
    uint64_t filePosition = file.Seek(0, SeekOrigin::Current);
    if (filePosition == NoPosition) {
        return NoPosition;
    }
    uint8_t window[kSyncWindow];
    uint32_t held = 0;
    for (;;) {
        uint32_t got = 0;
        if (!file.Read(window + held, kSyncWindow - held, &got)) {
            return NoPosition;
        }
        filePosition += got;
        held += got;
        if (got == 0 || held <= 3) {
            return NoPosition;
        }
        for (uint32_t i = 0; i + 4 <= held; ++i) {
            if (!MpegHeader::IsSync(window + i)) {
                continue;
            }
            if (matching &&
                (VersionOfByte(window[i + 1]) != version || LayerOfByte(window[i + 1]) != layer)) {
                continue;
            }
            const uint64_t hit = filePosition - (held - i);
            return SeekTo(file, hit) ? hit : NoPosition;
        }
        std::memmove(window, window + held - 3, 3);
        held = 3;
    }
}

} // namespace

uint64_t FindSync(ByteSource& file) {
    return SearchSync(file, false, 0, 0);
}

uint64_t FindMatchingSync(ByteSource& file, int32_t version, int32_t layer) {
    return SearchSync(file, true, version, layer);
}

namespace Mp3Source {

bool ProbeBytes(std::span<const uint8_t> head) {
    const uint8_t* bytes = head.data();
    const auto n = static_cast<uint32_t>(std::min<size_t>(head.size(), UINT32_MAX));
    if (n < 4) {
        return false;
    }
    if (std::memcmp(bytes, "ID3", 3) == 0) {
        return true;
    }
    if (std::memcmp(bytes, "RIFF", 4) == 0) {
        if (n > 11 && std::memcmp(bytes + 8, "RMP3", 4) == 0) {
            return true;
        }
        if (n > 15 && std::memcmp(bytes + 8, "WAVE", 4) == 0 && std::memcmp(bytes + 12, "fmt ", 4) == 0 &&
            n > 21) {
            const uint32_t tag = bytes[20] | uint32_t{bytes[21]} << 8;
            return tag == 85 || tag == 80;
        }
        return false;
    }
    for (uint32_t i = 0; i < n - 4; ++i) {
        FormatInfo first;
        if (!MpegHeader::Parse(bytes + i, first)) {
            continue;
        }
        const uint64_t next = uint64_t{i} + static_cast<uint32_t>(first.FrameBytes);
        FormatInfo second;
        if (next + 4 < n && MpegHeader::Parse(bytes + next, second) &&
            MpegHeader::SameStream(first, second)) {
            return true;
        }
    }
    return false;
}

bool Probe(const std::u16string& path) {
    FileReader file;
    if (!file.Open(path)) {
        return false;
    }
    uint8_t bytes[kProbeBytes];
    uint32_t held = 0;
    uint32_t got = 0;
    while (held < kProbeBytes && file.Read(bytes + held, kProbeBytes - held, &got) && got != 0) {
        held += got;
    }
    file.Close();
    return ProbeBytes({bytes, held});
}

bool MeasureQuick(ByteSource& file, Mp3Measure& result) {
    result = {};
    const uint64_t size = file.GetSize();
    // A tag whose size lies is searched through from byte 0 instead.
    uint64_t searchStart = Id3v2End(file, size);
    if (!SeekTo(file, searchStart)) {
        return false;
    }
    uint64_t position = FindSync(file);
    FormatInfo first;
    for (;;) {
        if (position == NoPosition && searchStart != 0 && SeekTo(file, 0)) {
            searchStart = 0;
            position = FindSync(file);
        }
        if (position == NoPosition) {
            return false;
        }
        uint8_t bytes[4];
        if (!SeekTo(file, position) || !ReadExactly(file, bytes, 4)) {
            return false;
        }
        FormatInfo second;
        if (MpegHeader::Parse(bytes, first) && SeekTo(file, position + first.FrameBytes) &&
            ReadExactly(file, bytes, 4) && MpegHeader::Parse(bytes, second) &&
            MpegHeader::SameStream(first, second)) {
            break;
        }
        // A false sync: search again one byte further on.
        if (!SeekTo(file, position + 1)) {
            return false;
        }
        position = FindSync(file);
    }

    FormatInfo& format = result.Format;
    format = first;
    Mp3SeekIndex& index = result.Index;
    index.AudioStart = position;
    index.AudioBytes = AudioBytesFrom(file, position, size);
    const uint64_t audio = index.AudioBytes;
    VbrHeader vbr;
    if (!ReadVbrHeader(file, position, format, vbr)) {
        return false;
    }
    // The header's frame holds no music.
    index.FirstMusic = vbr.Present ? position + static_cast<uint32_t>(first.FrameBytes) : position;
    index.Walk = vbr.Present && !vbr.ConstantRate;
    uint32_t count = vbr.Count;
    const bool constantRate = vbr.ConstantRate;
    // A file cut short keeps the header of the whole stream, and streams joined into one file keep the
    // first one's: the frames are those the bytes hold.
    const bool wholeFile = DescribesFile(vbr.Bytes, position, audio, static_cast<uint32_t>(first.FrameBytes));
    if (count != 0 && !wholeFile) {
        count =
            static_cast<uint32_t>(std::clamp<uint64_t>(uint64_t{count} * audio / vbr.Bytes, 1, UINT32_MAX));
    }
    const uint64_t frameSamples = static_cast<uint32_t>(format.FrameSamples);
    if (count != 0) {
        result.Trim = TrimOf(vbr, frameSamples * count, wholeFile, result.TotalFrames);
        format.FrameBytes = static_cast<int32_t>(std::min<uint64_t>(audio / count, INT32_MAX));
        // A file under one second keeps the bit rate of its first frame, as a constant-rate one does.
        const uint64_t seconds = frameSamples * count / static_cast<uint32_t>(format.SampleRate);
        if (seconds != 0 && !constantRate) {
            format.Bitrate =
                static_cast<int32_t>(std::min<uint64_t>((audio * 8 / seconds + 500) / 1000, INT32_MAX));
        }
    } else {
        // A Xing or VBRI count of 0 says nothing: the file is measured as constant bit rate.
        const uint64_t music = audio - (index.FirstMusic - position);
        result.TotalFrames = ClampFrames(frameSamples * (music / format.FrameBytes));
    }
    return SeekTo(file, 0);
}

bool MeasureExact(ByteSource& file, Mp3Measure& result) {
    result = {};
    const uint64_t size = file.GetSize();
    uint64_t position = NoPosition;
    const uint64_t tagEnd = Id3v2End(file, size);
    if (SeekTo(file, tagEnd)) {
        position = FindSync(file);
    }
    if (position == NoPosition && tagEnd != 0 && SeekTo(file, 0)) {
        position = FindSync(file);
    }
    if (position == NoPosition) {
        return false;
    }
    result.Index.AudioStart = position;
    result.Index.AudioBytes = AudioBytesFrom(file, position, size);
    // The walk ends at a trailing ID3v1 tag, which would otherwise take back the last frame.
    const uint64_t audioEnd = position + result.Index.AudioBytes;
    uint64_t lastStart = position;
    uint64_t count = 0;
    uint64_t sizeSum = 0;
    uint64_t rateSum = 0;
    FormatInfo previous;
    for (;;) {
        uint8_t bytes[4];
        if (position >= audioEnd || !SeekTo(file, position) || !ReadExactly(file, bytes, 4)) {
            break;
        }
        FormatInfo header;
        const bool valid = MpegHeader::Parse(bytes, header);
        if (valid && (count == 0 || MpegHeader::SameStream(header, previous))) {
            if (count == 1) {
                result.Format = previous;
            }
            ++count;
            sizeSum += static_cast<uint32_t>(header.FrameBytes);
            rateSum += static_cast<uint32_t>(header.Bitrate);
            previous = header;
            lastStart = position;
            position += static_cast<uint32_t>(header.FrameBytes);
            continue;
        }
        // The last accepted frame was a false sync: take it back and search on from behind its start.
        // Two take-backs in a row subtract the same frame twice, so the sums stop at 0 rather than wrap.
        if (count != 0) {
            --count;
            sizeSum -= std::min<uint64_t>(sizeSum, static_cast<uint32_t>(previous.FrameBytes));
            rateSum -= std::min<uint64_t>(rateSum, static_cast<uint32_t>(previous.Bitrate));
        }
        if (!SeekTo(file, lastStart + 1)) {
            break;
        }
        position = FindSync(file);
        if (position == NoPosition) {
            break;
        }
        lastStart = position;
    }
    if (count == 0) {
        return false;
    }
    if (result.Format.SampleRate == 0) {
        // A single frame: no pair set the format.
        result.Format = previous;
    }
    result.Format.FrameBytes = static_cast<int32_t>(sizeSum / count);
    const double averageRate = static_cast<double>(rateSum) / static_cast<double>(count);
    // Non-negative, so adding one half and truncating rounds to nearest.
    result.Format.Bitrate = static_cast<int32_t>(averageRate + 0.5); // NOLINT(bugprone-incorrect-roundings)
    // Every frame was walked, so every seek walks too; a header frame holds no music.
    Mp3SeekIndex& index = result.Index;
    index.Walk = true;
    index.FirstMusic = index.AudioStart;
    VbrHeader vbr;
    FormatInfo first;
    uint8_t bytes[4];
    if (count > 1 && SeekTo(file, index.AudioStart) && ReadExactly(file, bytes, 4) &&
        MpegHeader::Parse(bytes, first) && ReadVbrHeader(file, index.AudioStart, first, vbr) && vbr.Present) {
        --count;
        index.FirstMusic += static_cast<uint32_t>(first.FrameBytes);
    }
    // The walk counted the frames the file holds; the header may describe another length.
    const bool wholeFile = vbr.Count == 0 || vbr.Count == count;
    result.Trim = TrimOf(vbr, uint64_t{static_cast<uint32_t>(result.Format.FrameSamples)} * count, wholeFile,
                         result.TotalFrames);
    return SeekTo(file, 0);
}

} // namespace Mp3Source

} // namespace zeplo
