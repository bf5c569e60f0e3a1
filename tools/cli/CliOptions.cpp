/*
 * Turns command-line words into a CliOptions, carries those settings into a PlayerEngine and opens
 * the input on it. RunDecode calls the three steps in that order: parse, apply, open. Parsing
 * touches no engine and reports failure through its error string, while opening prints its own
 * message to stderr. Start position, length limit and file list are not applied here; the command
 * that runs has to act on them.
 */
#include "CliOptions.h"

#include <atomic>
#include <charconv>
#include <cstdio>

#include "StreamCli.h"
#include "engine/PlayTargets.h"
#include "engine/PlayerEngine.h"
#include "input/StreamPlaylist.h"
#include "platform/files/Path.h"

namespace zeplo {

namespace {

// A comma-separated list of exactly count integers.
bool ParseIntegers(const std::string& text, size_t count, std::vector<int32_t>& values) {
    // Digits must start right at the cursor: std::from_chars skips no blanks and takes no plus
    // sign, though it accepts a minus. A number too large for int32_t also fails. With count 2,
    // "300,40" gives 300 and 40, while "300, 40" fails at the blank.
    values.clear();
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (values.size() < count) {
        int32_t value = 0;
        const auto [next, error] = std::from_chars(cursor, end, value);
        if (error != std::errc{}) {
            return false;
        }
        values.push_back(value);
        cursor = next;
        // A comma is required only between numbers, so after the last one the cursor stays put and
        // the final comparison rejects leftovers such as "300,40,".
        if (values.size() < count) {
            if (cursor == end || *cursor != ',') {
                return false;
            }
            ++cursor;
        }
    }
    return cursor == end;
}

bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

} // namespace

// Stops at the first bad argument, and options then still holds whatever the earlier ones set, so
// a caller must check the result before using it.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single dash is no option here: "-" and "-x" land in Files.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.Files.push_back(arg);
            continue;
        }
        if (arg == "--skip-silence") {
            options.SkipSilence = true;
            continue;
        }
        if (arg == "--exact-length") {
            options.ExactLength = true;
            continue;
        }
        if (arg == "--fade-in") {
            options.FadeIn = true;
            continue;
        }
        if (arg == "--buffer-thread") {
            options.BufferThread = true;
            continue;
        }
        struct ValueOption {
            const char* Name;
            size_t Count;
        };
        // Count is how many integers the next argument must hold. A new entry also needs its own
        // branch in the chain below, because the closing else stores the value as Bass.
        static constexpr ValueOption kValueOptions[] = {
            {"--start", 1}, {"--volume", 1},  {"--eq", 11},  {"--echo", 2},    {"--single-echo", 2},
            {"--widen", 1}, {"--flanger", 1}, {"--bass", 1}, {"--seconds", 1},
        };
        const ValueOption* option = nullptr;
        for (const ValueOption& candidate : kValueOptions) {
            if (arg == candidate.Name) {
                option = &candidate;
            }
        }
        // The whole argument is compared, so "--start=5" ends up here; the value has to be a
        // separate argument.
        if (option == nullptr) {
            error = "unknown option " + arg;
            return false;
        }
        std::vector<int32_t> v;
        if (i + 1 >= args.size() || !ParseIntegers(args[i + 1], option->Count, v)) {
            error = arg + " needs " + std::to_string(option->Count) + " comma-separated integer(s)";
            return false;
        }
        // Steps over the value just parsed, or the loop would take it for a file name.
        ++i;
        if (arg == "--start") {
            if (v[0] < 0) {
                error = "--start must not be negative";
                return false;
            }
            options.StartMs = v[0];
        } else if (arg == "--seconds") {
            if (v[0] <= 0) {
                error = "--seconds must be positive";
                return false;
            }
            options.Seconds = v[0];
        } else if (arg == "--volume") {
            if (!InRange(v[0], 0, 255)) {
                error = "--volume runs 0..255";
                return false;
            }
            options.Volume = static_cast<uint32_t>(v[0]);
        } else if (arg == "--eq") {
            // The first of the eleven values is the preamp and the other ten are the bands. They
            // fill a local copy, which reaches options only once all eleven pass the range check.
            EqualizerSettings eq;
            eq.Enabled = 1;
            eq.Preamp = v[0];
            for (size_t band = 0; band < 10; ++band) {
                eq.Bands[band] = v[band + 1];
            }
            for (int32_t value : v) {
                if (!InRange(value, 0, 62)) {
                    error = "--eq values run 0..62";
                    return false;
                }
            }
            options.Equalizer = eq;
        } else if (arg == "--echo") {
            options.Echo = EffectSettings{1, v[0], v[1]};
        } else if (arg == "--single-echo") {
            options.SingleEcho = EffectSettings{1, v[0], v[1]};
        } else if (arg == "--widen") {
            options.Widen = EffectSettings{1, 0, v[0]};
        } else if (arg == "--flanger") {
            options.Flanger = EffectSettings{1, 0, v[0]};
        } else {
            options.Bass = v[0];
        }
    }
    // Checked after the loop, so only the last use of a repeated echo option counts: "--echo -1,5
    // --echo 100,5" passes.
    for (const auto* echo : {&options.Echo, &options.SingleEcho}) {
        if (*echo && ((*echo)->Param1 < 0 || (*echo)->Param2 < 0)) {
            error = "echo delay and level must not be negative";
            return false;
        }
    }
    return true;
}

bool ApplyCliOptions(PlayerEngine& engine, const CliOptions& options) {
    OutputConfig config;
    // Reads the current configuration first so that fields not set below keep the engine's values.
    // The four switches are written either way: leaving a flag out turns its switch off.
    engine.GetOutputConfig(config);
    config.ExactMp3Length = options.ExactLength ? 1 : 0;
    config.FadeIn = options.FadeIn ? 1 : 0;
    config.SkipSilence = options.SkipSilence ? 1 : 0;
    config.BufferThread = options.BufferThread ? 1 : 0;
    if (engine.SetOutputConfig(config) == 0) {
        return false;
    }
    // From here on, a setting that was not given causes no call, and the engine keeps its own.
    if (options.Volume) {
        engine.SetVolume(*options.Volume);
    }
    if (options.Equalizer) {
        engine.SetEqualizer(*options.Equalizer);
    }
    const std::pair<EffectKind, const std::optional<EffectSettings>*> effects[] = {
        {EffectKind::RepeatingEcho, &options.Echo},
        {EffectKind::SingleEcho, &options.SingleEcho},
        {EffectKind::StereoWidening, &options.Widen},
        {EffectKind::Flanger, &options.Flanger},
    };
    for (const auto& [kind, settings] : effects) {
        if (*settings) {
            engine.SetEffect(static_cast<int32_t>(kind), **settings);
        }
    }
    if (options.Bass) {
        engine.SetBassBoost(*options.Bass);
    }
    return true;
}

// The URL test comes first, so a URL ending in a play list extension still goes to OpenUrl. The
// entry chosen from a play list file comes back through this function, which sorts it into stream
// or file again.
bool OpenForCli(PlayerEngine& engine, const std::string& file) {
    // A play list file plays its first entry that does: a station that answers, or a file.
    if (!IsStreamUrl(file) && HasPlaylistExtension(WidePath(file))) {
        const std::atomic<bool> never{false};
        const PlayTarget target = JudgePlayTarget(WidePath(file), never);
        if (!target.Ok) {
            std::fprintf(stderr, "zeplo-cli: %s\n", target.Failure.c_str());
            return false;
        }
        return OpenForCli(engine, NativePath(target.Target));
    }
    if (IsStreamUrl(file)) {
        if (engine.OpenUrl(WidePath(file)) != 0) {
            return true;
        }
        std::fprintf(stderr, "zeplo-cli: the stream reader refuses %s (it takes http:// and https:// URLs)\n",
                     file.c_str());
        return false;
    }
    if (engine.Open(WidePath(file)) != 0) {
        return true;
    }
    std::fprintf(stderr, "zeplo-cli: no module opens %s\n", file.c_str());
    return false;
}

} // namespace zeplo
