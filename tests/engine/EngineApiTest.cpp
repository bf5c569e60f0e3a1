/*
 * Checks the flat PlayerEngine functions in two ways: with a null engine they must give a harmless
 * empty answer, and with a real one they must agree with the engine's own methods. Both tests walk
 * the table kQueries, which reduces each query to a single number together with its expected empty
 * answer. A new query therefore needs only a new row to be covered by both.
 */
#include "engine/EngineApi.h"
#include "engine/PlayerEngine.h"
#include "platform/window/MessageQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace zeplo {
namespace {

// Adjacent literals are joined and take the u prefix of the first, so the source folder, a narrow
// literal, becomes part of a UTF-16 path.
const std::u16string kTone = u"" ZEPLO_SOURCE_DIR "/tests/fixtures/audio/pcm16.wav";

// Every query of the flat interface, as one number, so that a table can compare the answers.
const struct Query {
    const char* name;
    int64_t empty; // without an engine: nothing, or the record as the caller passed it
    // Takes a pointer because it is also called with null, while the method beside it needs an
    // existing engine.
    std::function<int64_t(PlayerEngine*)> flat;
    std::function<int64_t(PlayerEngine&)> method;
} kQueries[] = {
    {"GetPosition", 0, PlayerEngineGetPosition, [](PlayerEngine& e) { return e.GetPosition(); }},
    {"GetDuration", 0, PlayerEngineGetDuration, [](PlayerEngine& e) { return e.GetDuration(); }},
    {"GetStatus", static_cast<int64_t>(PlayerStatus::Stopped),
     [](PlayerEngine* e) { return static_cast<int64_t>(PlayerEngineGetStatus(e)); },
     [](PlayerEngine& e) { return static_cast<int64_t>(e.GetStatus()); }},
    {"GetVolume", 0, PlayerEngineGetVolume, [](PlayerEngine& e) { return e.GetVolume(); }},
    {"GetBassBoost", 0, PlayerEngineGetBassBoost, [](PlayerEngine& e) { return e.GetBassBoost(); }},
    {"GetLevelMeter", 0, PlayerEngineGetLevelMeter, [](PlayerEngine& e) { return e.GetLevelMeter(); }},
    {"GetPluginCount", 0, PlayerEngineGetPluginCount, [](PlayerEngine& e) { return e.GetPluginCount(); }},
    {"GetStreamState", static_cast<int64_t>(StreamState::Closed),
     [](PlayerEngine* e) { return static_cast<int64_t>(PlayerEngineGetStreamState(e)); },
     [](PlayerEngine& e) { return static_cast<int64_t>(e.GetStreamState()); }},
    {"IsSupportedFile", 0, [](PlayerEngine* e) { return PlayerEngineIsSupportedFile(e, kTone); },
     [](PlayerEngine& e) { return e.IsSupportedFile(kTone); }},
    {"GetFileInfo.Title", 0,
     [](PlayerEngine* e) {
         TrackInfo info{};
         // Packs the return value and the first character of the title into one number: a result
         // of 1 and a title starting with "A" (65) give 1065. Without an engine both parts stay
         // zero, as the record is cleared first.
         return PlayerEngineGetFileInfo(e, info) * 1000 + info.Title[0];
     },
     [](PlayerEngine& e) {
         TrackInfo info{};
         return e.GetFileInfo(info) * 1000 + info.Title[0];
     }},
    {"GetStreamFormat.SampleRate", 0,
     [](PlayerEngine* e) {
         // Cleared before the call, so the rate reads 0 when nothing fills it in.
         FormatSummary summary{};
         PlayerEngineGetStreamFormat(e, summary);
         return summary.SampleRate;
     },
     [](PlayerEngine& e) {
         FormatSummary summary{};
         e.GetStreamFormat(summary);
         return summary.SampleRate;
     }},
    {"GetOutputConfig.BufferMs", 500,
     [](PlayerEngine* e) {
         // The expected 500 is the record's own initial value: without an engine the call must
         // leave the caller's record untouched. The preamp of 31 further down works the same way.
         OutputConfig config{};
         PlayerEngineGetOutputConfig(e, config);
         return config.BufferMs;
     },
     [](PlayerEngine& e) {
         OutputConfig config{};
         e.GetOutputConfig(config);
         return config.BufferMs;
     }},
    {"GetEqualizer.Preamp", 31,
     [](PlayerEngine* e) {
         EqualizerSettings settings{};
         PlayerEngineGetEqualizer(e, settings);
         return settings.Preamp;
     },
     [](PlayerEngine& e) {
         EqualizerSettings settings{};
         e.GetEqualizer(settings);
         return settings.Preamp;
     }},
    {"GetEffect.Flanger", 0,
     [](PlayerEngine* e) {
         EffectSettings settings{};
         PlayerEngineGetEffect(e, static_cast<int32_t>(EffectKind::Flanger), settings);
         // An enabled effect with a Param1 of 40 reads as 1040, so a difference in either field
         // shows up in the one number.
         return settings.Enabled * 1000 + settings.Param1;
     },
     [](PlayerEngine& e) {
         EffectSettings settings{};
         e.GetEffect(static_cast<int32_t>(EffectKind::Flanger), settings);
         return settings.Enabled * 1000 + settings.Param1;
     }},
};

// The flat interface is what the rest of the program holds an engine by: with no engine every call
// is harmless and every answer is the empty one.
TEST(EngineApi, WithoutAnEngineEveryCallDoesNothing) {
    for (const Query& query : kQueries) {
        EXPECT_EQ(query.flat(nullptr), query.empty) << query.name;
    }
    // Calls that would change the engine answer 0, which is also how a failed open reads in the
    // test below.
    EXPECT_EQ(PlayerEngineOpen(nullptr, kTone), 0);
    EXPECT_EQ(PlayerEnginePlay(nullptr), 0);
    EXPECT_EQ(PlayerEngineSeek(nullptr, 1000), 0);
    EXPECT_EQ(PlayerEngineSetOutputConfig(nullptr, OutputConfig{}), 0);
    EXPECT_EQ(PlayerEngineGetPlugin(nullptr, 0), nullptr);
    uint32_t sizes[4] = {7, 7, 7, 7};
    PlayerEngineGetBufferStatus(nullptr, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
    // For the calls from here on the check is simply that they return when given no engine.
    PlayerEngineSetVolume(nullptr, 10);
    PlayerEngineSetNotifyWindow(nullptr, nullptr);
    PlayerEnginePause(nullptr);
    PlayerEngineStop(nullptr);
    PlayerEngineClose(nullptr);
    PlayerEngineDestroy(nullptr);
}

// Each flat function answers what the engine's method of the same name answers, before and after
// the setters of the flat interface have changed the engine and a file is open.
TEST(EngineApi, EveryQueryForwardsToTheEngine) {
    // Set before the engine is created, so that SDL uses its dummy driver and the test needs no
    // sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The flat destroy function is the deleter, so the engine is also released when an ASSERT
    // leaves the test early.
    const std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)> engine(PlayerEngineCreate(),
                                                                        PlayerEngineDestroy);
    ASSERT_NE(engine, nullptr);
    // The stage goes into the failure text, because the same queries run twice and a name alone
    // would not tell which run failed.
    const auto compareAll = [&](const char* stage) {
        for (const Query& query : kQueries) {
            EXPECT_EQ(query.flat(engine.get()), query.method(*engine)) << stage << ": " << query.name;
        }
    };
    compareAll("fresh");

    MessageQueue window;
    // From here on values are moved away from their initial state. On a fresh engine a flat
    // function that merely returned an empty answer could still match its method.
    PlayerEngineSetNotifyWindow(engine.get(), &window);
    PlayerEngineSetBassBoost(engine.get(), 3);
    PlayerEngineSetLevelMeter(engine.get(), 1);
    EqualizerSettings equalizer{};
    equalizer.Preamp = 20;
    PlayerEngineSetEqualizer(engine.get(), equalizer);
    PlayerEngineSetEffect(engine.get(), static_cast<int32_t>(EffectKind::Flanger), EffectSettings{1, 40, 0});
    OutputConfig config{};
    config.BufferMs = 800;
    // Applies the same configuration twice, once by each route, and compares the two results.
    EXPECT_EQ(PlayerEngineSetOutputConfig(engine.get(), config), engine->SetOutputConfig(config));
    ASSERT_NE(PlayerEngineOpen(engine.get(), kTone), 0);
    compareAll("configured and open");
    // compareAll only proves that both routes agree. These fixed values prove that the setters
    // took effect and that the open file has a length.
    EXPECT_EQ(PlayerEngineGetBassBoost(engine.get()), 3);
    EXPECT_EQ(PlayerEngineGetLevelMeter(engine.get()), 1);
    EXPECT_NE(PlayerEngineGetDuration(engine.get()), 0u);

    PlayerEngineClose(engine.get());
    EXPECT_EQ(PlayerEngineGetDuration(engine.get()), 0u);
    std::u16string genre;
    // Needs no engine, as the name comes from a fixed genre list in which 17 is "Rock", as in
    // ID3v1.
    PlayerEngineGetGenreName(17, genre);
    EXPECT_EQ(genre, u"Rock");
}

} // namespace
} // namespace zeplo
