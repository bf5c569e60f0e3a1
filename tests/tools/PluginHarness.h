#pragma once
// A decoder plug-in built beside the program, loaded from a folder of its own and called through its
// descriptor the way the engine calls it; and the reference files its tests make with the codec's
// own tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RawPcm.h"
#include "engine/PlayableNames.h"
#include "engine/PluginLoader.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo::test {

class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& name) {
        std::filesystem::copy_file(std::string(ZEPLO_BINARY_DIR) + "/" + name + ".so",
                                   folder_.Native(name + ".so"));
        LoadDecoderPlugins(WidePath(folder_.Native()), plugins_);
        if (plugins_.size() == 1) {
            Plugin = plugins_[0]->Descriptor;
            Caps = plugins_[0]->Caps;
        }
    }
    ~LoadedPlugin() { UnloadDecoderPlugins(plugins_); }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const ZeploDecoderDescriptor* Plugin = nullptr;
    uint32_t Caps = 0;

    bool Open(const std::string& path, ZeploPluginFormat& format) const {
        return Plugin->OpenFile(Text(path).c_str(), &format) != 0;
    }
    bool FileTags(const std::string& path, ZeploTrackInfo& info) const {
        return Plugin->GetFileTags(Text(path).c_str(), &info) != 0;
    }
    bool Supports(const std::string& path) const { return Plugin->IsSupported(Text(path).c_str()) != 0; }
    // Whether the library lists a file of this name for the plug-in (by the extensions it declares).
    bool Lists(const std::string& name) const { return IsPlayableName(WidePath(name), plugins_); }

    // Decodes the open file to its end through buffers of the given size, as the play loop does.
    std::vector<int16_t> DecodeAll(uint32_t bufferBytes) const {
        std::vector<int16_t> pcm;
        std::vector<uint8_t> buffer(bufferBytes);
        for (int guard = 0; guard < 1000000; ++guard) {
            ZeploWaveHeader header{};
            header.Data = buffer.data();
            header.BufferLength = bufferBytes;
            uint32_t engineBytes = bufferBytes;
            const int32_t result = Plugin->Decode(&header, &engineBytes, &header.BufferLength);
            EXPECT_NE(result, ZEPLO_DECODE_ERROR);
            EXPECT_LE(header.BytesRecorded, bufferBytes);
            Append(pcm, buffer.data(), header.BytesRecorded);
            if (result == ZEPLO_DECODE_LAST || result == ZEPLO_DECODE_ERROR) {
                break;
            }
        }
        return pcm;
    }

    // The open file decodes to expected through a large and a small buffer (a rewind between), then
    // is closed.
    void ExpectDecodeAtEveryBufferSize(const std::vector<int16_t>& expected) const {
        ASSERT_TRUE(Plugin->StartDecode());
        for (uint32_t bufferBytes : {16384u, 1000u}) {
            EXPECT_TRUE(DecodeAll(bufferBytes) == expected) << bufferBytes;
            Plugin->Rewind();
        }
        Plugin->CloseFile();
    }

    static void Append(std::vector<int16_t>& pcm, const uint8_t* bytes, uint32_t count) {
        if (count < 2) {
            return;
        }
        const size_t at = pcm.size();
        pcm.resize(at + count / 2);
        std::memcpy(pcm.data() + at, bytes, count / 2 * 2);
    }

    static std::basic_string<ZeploChar16> Text(const std::string& path) {
        const std::u16string wide = WidePath(path);
        return {wide.begin(), wide.end()};
    }

private:
    TempFolder folder_;
    DecoderPluginList plugins_;
};

// Runs a shell command of the test's tools; false when it fails.
inline bool RunTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::u16string TagText(const ZeploChar16* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// The largest difference between two runs of samples of the same length.
inline int32_t LargestDifference(const int16_t* a, const int16_t* b, size_t count) {
    int32_t largest = 0;
    for (size_t i = 0; i < count; ++i) {
        largest = std::max(largest, std::abs(int32_t{a[i]} - b[i]));
    }
    return largest;
}

// How far below the reference the difference from it lies, in dB (the larger, the closer): the
// measure for lossy codecs whose output after a seek is close to, not equal to, the continuous one.
inline double DifferenceBelowDb(const int16_t* samples, const int16_t* reference, size_t count) {
    double signal = 0;
    double difference = 0;
    for (size_t i = 0; i < count; ++i) {
        const double d = static_cast<double>(samples[i]) - reference[i];
        signal += static_cast<double>(reference[i]) * reference[i];
        difference += d * d;
    }
    return difference == 0 ? 1000.0 : 10.0 * std::log10(signal / difference);
}

} // namespace zeplo::test
