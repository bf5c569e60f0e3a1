/*
 * Judges by extension alone whether a name is playable, and turns the playable extensions into
 * media types. Every check goes through NameExtension first, and its result is compared exactly
 * with the format table's extensions and then with those the loaded plug-ins declare. MediaTypesOf
 * takes a list such as PlayableExtensions returns and looks each entry up in a fixed table.
 */
#include "engine/PlayableNames.h"

#include <algorithm>
#include <initializer_list>

#include "engine/EngineApi.h"
#include "engine/FormatModules.h"

namespace zeplo {

std::u16string NameExtension(std::u16string_view name) {
    // The last dot counts, so "Song.Live.MP3" gives "mp3". Folders are not split off: "a.mp3/song"
    // gives "mp3/song", which matches no built-in extension.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        return {};
    }
    std::u16string extension(name.substr(dot + 1));
    for (char16_t& c : extension) {
        // Only A to Z are folded, independent of the locale; other letters stay as they are.
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return extension;
}

namespace {

bool IsBuiltInExtension(std::u16string_view extension) {
    for (const FormatModule& module : FormatModules()) {
        if (std::ranges::find(module.Extensions, extension) != module.Extensions.end()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Leaves plug-ins out, so it needs no plug-in list. A name without a dot, or ending in one, has an
// empty extension and is refused.
bool IsBuiltInPlayableName(std::u16string_view name) {
    const std::u16string extension = NameExtension(name);
    return !extension.empty() && IsBuiltInExtension(extension);
}

bool IsPlayableName(std::u16string_view name, const DecoderPluginList& plugins) {
    const std::u16string extension = NameExtension(name);
    if (extension.empty()) {
        return false;
    }
    if (IsBuiltInExtension(extension)) {
        return true;
    }
    return std::ranges::any_of(plugins, [&extension](const auto& plugin) {
        // The left side is already lower case, so a plug-in's extension matches only if its list
        // holds it in lower case too.
        return std::ranges::find(plugin->Extensions, extension) != plugin->Extensions.end();
    });
}

std::vector<std::u16string> PlayableExtensions(const DecoderPluginList& plugins) {
    std::vector<std::u16string> extensions;
    auto add = [&extensions](std::u16string_view extension) {
        // The linear search keeps the order of first appearance: mp2, mp3, ogg, wav, then what
        // plug-ins add. A plug-in that declares mp3 again adds nothing.
        if (std::ranges::find(extensions, extension) == extensions.end()) {
            extensions.emplace_back(extension);
        }
    };
    for (const FormatModule& module : FormatModules()) {
        std::ranges::for_each(module.Extensions, add);
    }
    for (const auto& plugin : plugins) {
        std::ranges::for_each(plugin->Extensions, add);
    }
    return extensions;
}

std::vector<std::string> MediaTypesOf(const std::vector<std::u16string>& extensions) {
    // Several types stand for one extension because the same format goes by more than one name. An
    // extension without a row here contributes no type.
    static constexpr struct {
        std::u16string_view Extension;
        std::initializer_list<const char*> Types;
    } kKnown[] = {
        {u"mp2", {"audio/mpeg", "audio/x-mpeg", "audio/mp3", "audio/x-mp3"}},
        {u"mp3", {"audio/mpeg", "audio/x-mpeg", "audio/mp3", "audio/x-mp3"}},
        {u"ogg", {"audio/ogg", "audio/x-vorbis+ogg", "audio/vorbis"}},
        {u"oga", {"audio/ogg"}},
        {u"wav", {"audio/wav", "audio/x-wav", "audio/vnd.wave"}},
        {u"flac", {"audio/flac", "audio/x-flac"}},
        {u"fla", {"audio/flac", "audio/x-flac"}},
        {u"opus", {"audio/opus", "audio/x-opus+ogg"}},
        {u"m4a", {"audio/mp4", "audio/x-m4a"}},
        {u"m4b", {"audio/mp4", "audio/x-m4b"}},
        {u"mp4", {"audio/mp4"}},
        {u"aac", {"audio/aac"}},
        {u"wma", {"audio/x-ms-wma"}},
        {u"aif", {"audio/aiff", "audio/x-aiff"}},
        {u"aiff", {"audio/aiff", "audio/x-aiff"}},
        {u"aifc", {"audio/x-aifc"}},
        {u"ape", {"audio/x-ape"}},
        {u"wv", {"audio/x-wavpack"}},
        {u"mpc", {"audio/x-musepack"}},
        {u"tta", {"audio/x-tta"}},
        {u"mka", {"audio/x-matroska"}},
        {u"webm", {"audio/webm"}},
    };
    std::vector<std::string> types;
    for (const std::u16string& extension : extensions) {
        for (const auto& known : kKnown) {
            if (known.Extension != extension) {
                continue;
            }
            for (const char* type : known.Types) {
                // Extensions share types, so each is added once: mp2, mp3, ogg and oga give 4 + 0
                // + 3 + 0 = 7 entries. The comparison is by text, not by pointer, since types
                // holds std::string.
                if (std::ranges::find(types, type) == types.end()) {
                    types.emplace_back(type);
                }
            }
        }
    }
    return types;
}

} // namespace zeplo
