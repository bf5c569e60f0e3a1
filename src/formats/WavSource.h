#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/DecodeContext.h"
#include "formats/TrackInfo.h"
#include "input/FileReader.h"
#include "platform/acm/AcmStream.h"
#include "platform/acm/WaveFormat.h"

namespace zeplo {

// The WAV module's state for one open file.
struct WavState final : ModuleState {
    std::vector<uint8_t> SourceFormat; // the format chunk as read
    WaveFormatEx Source{};             // its leading fields
    uint16_t SourceTag = 0;            // the format tag, or an extensible chunk's sub-format
    WaveFormatEx TargetFormat{};       // the 16-bit (or 8-bit) PCM the output plays
    AcmStream Stream;                  // open when the data is converted
    bool HasFact = false;
    uint32_t FactCount = 0;
    uint64_t DataStart = 0;
    uint32_t DataSize = 0;
    uint32_t DataRead = 0;
    std::vector<uint8_t> SourceBuffer; // pieces of compressed data on their way to the conversion
};

// RIFF/WAVE files: PCM played as it is, other formats converted to 16-bit PCM.
class WavSource {
public:
    static constexpr uint32_t kMaxBlockAlign = 4096;
    static constexpr uint32_t kSourcePieceBytes = 4096;

    // True when the file is RIFF/WAVE and its format chunk can be played or converted.
    static bool Probe(const std::u16string& path);
    // Opens the file in the context's reader and parses it; sets FormatKind Wav.
    static bool Open(DecodeContext& context, const std::u16string& path);
    // Called holding ControlLock and DecodeLock.
    static bool Seek(DecodeContext& context, int32_t ms);
    static void Rewind(DecodeContext& context);
    // Frees the formats, the conversion and the file.
    static void Close(DecodeContext& context);
    // The decoder-thread loop: kPlayEnded, kPlayStopped or kPlayError.
    static int32_t PlayFile(DecodeContext& context);
    // RIFF/WAVE files carry no tags the player reads: false, so the engine tries the ID3 reader.
    static bool GetTrackInfo(DecodeContext& context, TrackInfo& info);
    // Bits per sample of the PCM the open file delivers.
    static uint32_t BitsPerSample(const DecodeContext& context);

    // Reads the layout of the file open in reader, from its start: format, fact count, data chunk
    // (clamped to the end of the file). The reader is left at the first data byte. False for anything
    // that cannot be played.
    static bool ReadLayout(FileReader& reader, WavState* state);

    // True when the data goes to the output as it is: 8- or 16-bit integer PCM. Other widths of PCM
    // are converted, since the output plays only those two.
    static bool PlaysDirectly(const WavState& state);

    // The length in sample frames: exact for PCM, else the fact count or whole seconds of the byte rate.
    static uint32_t TotalFrames(const WavState& state);

    // The byte offset into the data for a position; whole blocks of compressed formats.
    static uint64_t DataOffsetFor(const WavState& state, int32_t ms, uint32_t* targetFrame);
};

} // namespace zeplo
