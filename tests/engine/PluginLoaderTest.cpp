/*
 * Checks how decoder plug-ins are found, accepted and unloaded. The folder tests copy prebuilt
 * variants into a temporary folder, run the loader on it and inspect the resulting list. They also
 * ask the dynamic linker which libraries are still in memory, which shows whether a refused or
 * unloaded plug-in was really released. The remaining tests need no library: they pass hand-made
 * extension lists and descriptors straight to the functions that filter and validate them.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/PluginLoader.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo {
namespace {

namespace fs = std::filesystem;

const fs::path PluginBuild = fs::path(ZEPLO_BINARY_DIR) / "tests" / "plugins";

// Gives each test an empty folder of its own to fill with the variants it needs.
class PluginFolder : public ::testing::Test {
protected:
    void Add(const std::string& variant) {
        fs::copy_file(PluginBuild / (variant + ".so"), folder_ / (variant + ".so"),
                      fs::copy_options::overwrite_existing);
    }
    std::string PathOf(const std::string& variant) const { return (folder_ / (variant + ".so")).string(); }
    bool IsResident(const std::string& variant) const {
        // RTLD_NOLOAD returns a handle only if the library is already in memory, so asking does
        // not load it. A handle obtained this way adds a reference, which must be closed again or
        // the library would stay resident.
        void* handle = ::dlopen(PathOf(variant).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) {
            ::dlclose(handle);
        }
        return handle != nullptr;
    }
    // Reads the counter inside the copy that is already loaded, or returns -1 if there is none.
    // Call it before unloading.
    int InitCalls(const std::string& variant) const {
        void* handle = ::dlopen(PathOf(variant).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) {
            return -1;
        }
        int calls = *static_cast<int*>(::dlsym(handle, "TestPluginInitCalls"));
        ::dlclose(handle);
        return calls;
    }

    test::TempFolder temp_;
    // Initialized from temp_, so it must stay declared after it.
    const fs::path folder_ = temp_.Native();
};

// The rejected variants abort in every entry, so a call to any of them fails the test run.
TEST_F(PluginFolder, LoadsValidPluginsAndUnloadsTheRestUncalled) {
    const char* rejected[] = {"bad_version", "bad_kind", "null_entry", "null_descriptor", "no_export"};
    for (const char* variant : rejected) {
        Add(variant);
    }
    Add("tone_files");
    Add("tone_equalizer");
    // A directory with a matching name and a file whose name only contains ".so" must both be
    // passed over; the count of 2 below covers them.
    fs::create_directories(folder_ / "folder.so");
    fs::copy_file(PluginBuild / "tone_files.so", folder_ / "tone_files.so.disabled");

    DecoderPluginList plugins;
    LoadDecoderPlugins(WidePath(folder_.string()), plugins);
    ASSERT_EQ(plugins.size(), 2u);
    std::vector<uint32_t> caps;
    for (const auto& plugin : plugins) {
        caps.push_back(plugin->Caps);
    }
    // Sorted so that the test does not depend on the order in which the folder is listed.
    std::sort(caps.begin(), caps.end());
    EXPECT_EQ(caps, (std::vector<uint32_t>{0x05, 0x19}));
    for (const char* variant : rejected) {
        EXPECT_FALSE(IsResident(variant)) << variant;
    }
    EXPECT_EQ(InitCalls("tone_files"), 1);
    EXPECT_EQ(InitCalls("tone_equalizer"), 1);

    // The list is emptied and the library itself must leave memory, so a handle the loader kept
    // open would fail the check below.
    UnloadDecoderPlugins(plugins);
    EXPECT_TRUE(plugins.empty());
    EXPECT_FALSE(IsResident("tone_files"));
}

// A plug-in built before the extension list existed loads as before, and one that has the list but does
// not play files declares nothing.
TEST_F(PluginFolder, ReadsDeclaredExtensionsOfFilePluginsOnly) {
    Add("tone_declared");
    Add("tone_files");
    Add("streams_declared");
    DecoderPluginList plugins;
    LoadDecoderPlugins(WidePath(folder_.string()), plugins);
    ASSERT_EQ(plugins.size(), 3u);
    for (const auto& plugin : plugins) {
        const std::string name = fs::path(NativePath(plugin->Path)).filename().string();
        // Only tone_declared both plays files and has a list; the other two must end up with an
        // empty one.
        const std::vector<std::u16string> expected =
            name == "tone_declared.so" ? std::vector<std::u16string>{u"tone", u"tone2", u"x1"}
                                       : std::vector<std::u16string>{};
        EXPECT_EQ(plugin->Extensions, expected) << name;
    }
    UnloadDecoderPlugins(plugins);
}

TEST(DeclaredExtensions, KeepsShortAlphanumericNamesUpToTheLimit) {
    EXPECT_TRUE(DeclaredExtensions(nullptr).empty());
    // The two digit strings sit on either side of the length limit: 15 characters are kept, 16 are
    // dropped. An empty name, a dot or a space also rules an entry out, and the names kept are in
    // lower case and in their original order.
    const char* const mixed[] = {"FLAC", "m4a", "", ".ogg", "o pus", "123456789012345", "1234567890123456",
                                 nullptr};
    EXPECT_EQ(DeclaredExtensions(mixed), (std::vector<std::u16string>{u"flac", u"m4a", u"123456789012345"}));
    // Five entries more than the limit, all the same name: the full count in the result shows that
    // the list is cut at the limit and that duplicates are not merged.
    std::vector<const char*> many(ZEPLO_EXTENSIONS_MAX + 5, "ape");
    // The list carries no length, so the null entry marks its end.
    many.push_back(nullptr);
    EXPECT_EQ(DeclaredExtensions(many.data()).size(), size_t{ZEPLO_EXTENSIONS_MAX});
}

TEST_F(PluginFolder, MissingFolderLoadsNothing) {
    DecoderPluginList plugins;
    LoadDecoderPlugins(WidePath((folder_ / "absent").string()), plugins);
    // An empty path must add nothing either.
    LoadDecoderPlugins(u"", plugins);
    EXPECT_TRUE(plugins.empty());
}

void Entry() {}

ZeploDecoderDescriptor CompleteDescriptor() {
    ZeploDecoderDescriptor d{};
    d.Version = ZEPLO_PLUGIN_VERSION;
    d.Kind = ZEPLO_PLUGIN_KIND;
    // Only presence is checked, so one function stands in for every entry.
    auto** entries = reinterpret_cast<void (**)()>(&d.Init);
    // Treats the twenty function pointers from Init onwards as one array, so this count must
    // change with the struct.
    for (int i = 0; i < 20; ++i) {
        entries[i] = Entry;
    }
    return d;
}

// Each case alters one field in a fresh copy of a valid descriptor, so a refusal can come only
// from that field.
TEST(DecoderDescriptor, EveryCheckRefusesOnItsOwn) {
    ZeploDecoderDescriptor good = CompleteDescriptor();
    EXPECT_TRUE(IsValidDecoderDescriptor(&good));
    EXPECT_FALSE(IsValidDecoderDescriptor(nullptr));

    ZeploDecoderDescriptor oldVersion = good;
    oldVersion.Version = 0x100;
    EXPECT_FALSE(IsValidDecoderDescriptor(&oldVersion));
    ZeploDecoderDescriptor wrongKind = good;
    wrongKind.Kind = 1;
    EXPECT_FALSE(IsValidDecoderDescriptor(&wrongKind));
    ZeploDecoderDescriptor otherWord = good;
    otherWord.Reserved = 0xDEADBEEF; // never read
    EXPECT_TRUE(IsValidDecoderDescriptor(&otherWord));

    // Clears one entry at a time, because a check that skipped a single slot would go unnoticed if
    // several were null together.
    for (int i = 0; i < 20; ++i) {
        ZeploDecoderDescriptor missing = good;
        reinterpret_cast<void (**)()>(&missing.Init)[i] = nullptr;
        EXPECT_FALSE(IsValidDecoderDescriptor(&missing)) << "entry " << i;
    }
}

} // namespace
} // namespace zeplo
