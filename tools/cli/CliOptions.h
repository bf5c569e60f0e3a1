#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/EqualizerSettings.h"

namespace zeplo {

class PlayerEngine;

// Exit codes of zeplo-cli.
constexpr int kExitOk = 0;
constexpr int kExitNotOpened = 1; // no module opens the file, or playback failed
constexpr int kExitUsage = 2;

struct CliOptions {
    std::optional<int32_t> StartMs;
    std::optional<int32_t> Seconds; // decode: stop after this much audio
    std::optional<uint32_t> Volume;
    std::optional<EqualizerSettings> Equalizer;
    std::optional<EffectSettings> Echo;
    std::optional<EffectSettings> SingleEcho;
    std::optional<EffectSettings> Widen;
    std::optional<EffectSettings> Flanger;
    std::optional<int32_t> Bass;
    bool SkipSilence = false;
    bool ExactLength = false;
    bool FadeIn = false;
    bool BufferThread = false;
    std::vector<std::string> Files; // the arguments that are not options, in order
};

// Parses the arguments after the command name; false with a message in error on a bad option.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

// Gives the engine the output configuration, volume, equalizer and effects the options ask for.
bool ApplyCliOptions(PlayerEngine& engine, const CliOptions& options);

// Opens a file or a stream URL, or prints the one-line message naming it and returns false.
bool OpenForCli(PlayerEngine& engine, const std::string& file);

int RunInfo(const std::vector<std::string>& args);
int RunDecode(const std::vector<std::string>& args);
int RunPlay(const std::vector<std::string>& args);

} // namespace zeplo
