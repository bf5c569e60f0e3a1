// Plug-ins inside the engine: the tone test plug-in and the FLAC example, loaded from a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "audio/EqualizerSettings.h"
#include "engine/DecoderPlugin.h"
#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

struct PluginPlayback : EnginePlayback {
    TempFolder Folder;

    explicit PluginPlayback(std::initializer_list<std::string> plugins) {
        for (const std::string& name : plugins) {
            std::string built = name == "zeplo-flac"
                                    ? std::string(ZEPLO_BINARY_DIR) + "/zeplo-flac.so"
                                    : std::string(ZEPLO_BINARY_DIR) + "/tests/plugins/" + name + ".so";
            std::filesystem::copy_file(built, Folder.Native(name + ".so"));
        }
        Engine->LoadPlugins(WidePath(Folder.Native()));
    }
};

// The tone plug-in claims every ".mp3" and ".tone" path: 1 s of mono 16-bit samples of 1000 at 8 kHz.
std::string ToneFile(const TempFolder& folder, const std::string& name) {
    std::string path = folder.Native(name);
    WriteBytes(path, std::vector<uint8_t>(64, 0));
    return path;
}

TEST(PluginEngine, AcceptedPluginsAreCountedAndRejectedOnesAreNot) {
    PluginPlayback playback({"tone_files", "bad_version", "bad_kind", "null_entry", "no_export"});
    ASSERT_EQ(playback.Engine->GetPluginCount(), 1);
    EXPECT_NE(playback.Engine->GetPlugin(0), nullptr);
    EXPECT_EQ(playback.Engine->GetPlugin(1), nullptr);
    EXPECT_EQ(playback.Engine->GetPlugin(-1), nullptr);
}

// A plug-in that claims MP3 files takes them over from the built-in module.
TEST(PluginEngine, TakesMp3FilesAndPlaysThroughThePipeline) {
    std::string mp3 = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/cbr128.mp3";
    {
        EnginePlayback builtIn;
        ASSERT_TRUE(builtIn.Open(mp3));
        EXPECT_EQ(builtIn.Engine->Kind, FormatKind::Mp3);
    }
    PluginPlayback playback({"tone_files"});
    std::string path = playback.Folder.Native("song.mp3");
    std::filesystem::copy_file(mp3, path);
    ASSERT_TRUE(playback.Open(path));
    EXPECT_EQ(playback.Engine->Kind, FormatKind::Plugin);
    EXPECT_EQ(playback.Engine->GetDuration(), 1000u);
    EXPECT_TRUE(playback.Engine->Path.empty());
    EXPECT_TRUE(playback.Engine->IsSupportedFile(WidePath(ToneFile(playback.Folder, "x.tone"))));

    TrackInfo info{};
    ASSERT_TRUE(playback.Engine->GetFileInfo(info));
    EXPECT_EQ(std::u16string(info.Title), u"Test Tone");
    TrackInfo byPath{};
    ASSERT_TRUE(playback.Engine->GetFileInfoForPath(WidePath(path), byPath));
    EXPECT_EQ(byPath.TrackNumber, 7);

    EXPECT_TRUE(playback.Engine->Seek(500));
    EXPECT_EQ(playback.Engine->GetPosition(), 500u);
    EXPECT_EQ(playback.PlayToEnd(), 0);
    std::vector<int16_t> pcm = AsSamples(playback.Sink->Pcm());
    EXPECT_EQ(pcm, std::vector<int16_t>(4000, 1000));
}

TEST(PluginEngine, SeekWithoutTheCapabilityFails) {
    PluginPlayback playback({"tone_noseek"});
    ASSERT_TRUE(playback.Open(ToneFile(playback.Folder, "a.tone")));
    EXPECT_FALSE(playback.Engine->Seek(500));
    EXPECT_EQ(playback.PlayToEnd(), 0);
    EXPECT_EQ(AsSamples(playback.Sink->Pcm()), std::vector<int16_t>(8000, 1000));
}

// With the equalizer capability the plug-in gets the settings and the engine's preamp is skipped.
TEST(PluginEngine, EqualizingPluginSkipsThePreamp) {
    EqualizerSettings settings;
    settings.Enabled = 1;
    settings.Preamp = 0; // a gain of 10
    for (const char* variant : {"tone_equalizer", "tone_noseek"}) {
        PluginPlayback playback({variant});
        playback.Engine->SetEqualizer(settings);
        ASSERT_TRUE(playback.Open(ToneFile(playback.Folder, "a.tone")));
        EXPECT_EQ(playback.PlayToEnd(), 0);
        std::vector<int16_t> pcm = AsSamples(playback.Sink->Pcm());
        ASSERT_EQ(pcm.size(), 8000u) << variant;
        int16_t expected = std::string(variant) == "tone_equalizer" ? 1000 : 10000;
        EXPECT_EQ(pcm[100], expected) << variant;
    }
}

// Plug-ins keep their state in globals, so each engine needs its own instance of the library: the
// second engine opening a file must not move the first one's position.
TEST(PluginEngine, EachEngineHasItsOwnInstance) {
    PluginPlayback first({"tone_files"});
    EnginePlayback second;
    second.Engine->LoadPlugins(WidePath(first.Folder.Native()));
    ASSERT_EQ(second.Engine->GetPluginCount(), 1);
    EXPECT_NE(first.Engine->GetPlugin(0), second.Engine->GetPlugin(0));

    ASSERT_TRUE(first.Open(ToneFile(first.Folder, "a.tone")));
    ASSERT_TRUE(first.Engine->Seek(500));
    ASSERT_TRUE(second.Open(ToneFile(first.Folder, "b.tone")));
    EXPECT_EQ(first.PlayToEnd(), 0);
    EXPECT_EQ(first.Sink->Pcm().size(), 4000u * 2);
    EXPECT_EQ(second.PlayToEnd(), 0);
    EXPECT_EQ(second.Sink->Pcm().size(), 8000u * 2);
}

// What the engine plays, by name: the built-in formats always, a plug-in's formats once it is loaded
// and declares them.
TEST(PluginEngine, PlayableNamesAreTheBuiltInFormatsAndTheDeclaredOnes) {
    PluginPlayback playback({"tone_files"});
    const struct {
        const char16_t* name;
        bool before; // only the old-contract plug-in loaded
        bool after;  // the FLAC and the declaring tone plug-ins loaded too
    } cases[] = {
        {u"a.mp3", true, true},        {u"b.MP2", true, true},   {u"c.Ogg", true, true},
        {u"d.WAV", true, true},        {u"e.flac", false, true}, {u"f.FLA", false, true},
        {u"g.tone", false, true},      {u"h.x1", false, true},   {u"flac", false, false},
        {u"i.flac.txt", false, false}, {u"j.mp4", false, false}, {u"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(playback.Engine->IsPlayableName(c.name), c.before ? 1 : 0);
    }
    EXPECT_EQ(playback.Engine->GetPlayableExtensions(),
              (std::vector<std::u16string>{u"mp2", u"mp3", u"ogg", u"wav"}));

    TempFolder more;
    for (const char* built : {"/zeplo-flac.so", "/tests/plugins/tone_declared.so"}) {
        std::filesystem::copy_file(std::string(ZEPLO_BINARY_DIR) + built,
                                   more.Native(std::filesystem::path(built).filename().string()));
    }
    playback.Engine->LoadPlugins(WidePath(more.Native()));
    for (const auto& c : cases) {
        EXPECT_EQ(playback.Engine->IsPlayableName(c.name), c.after ? 1 : 0);
    }
    std::vector<std::u16string> extensions = playback.Engine->GetPlayableExtensions();
    EXPECT_EQ(std::vector<std::u16string>(extensions.begin(), extensions.begin() + 4),
              (std::vector<std::u16string>{u"mp2", u"mp3", u"ogg", u"wav"}));
    std::sort(extensions.begin() + 4, extensions.end());
    EXPECT_EQ(std::vector<std::u16string>(extensions.begin() + 4, extensions.end()),
              (std::vector<std::u16string>{u"fla", u"flac", u"tone", u"tone2", u"x1"}));
}

TEST(PluginEngine, FlacThroughTheEngine) {
    PluginPlayback playback({"zeplo-flac"});
    ASSERT_TRUE(playback.Open(Fixture("tone.flac")));
    EXPECT_EQ(playback.Engine->Kind, FormatKind::Plugin);
    EXPECT_EQ(playback.PlayToEnd(), 0);
    EXPECT_TRUE(playback.Sink->Pcm() == ReadBytes(Fixture("tone-flac.raw")));
    // Files the plug-in does not take still reach the built-in modules.
    ASSERT_TRUE(playback.Open(Fixture("tone.ogg")));
    EXPECT_EQ(playback.Engine->Kind, FormatKind::OggVorbis);
}

} // namespace
} // namespace zeplo
