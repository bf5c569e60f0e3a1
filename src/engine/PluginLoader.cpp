#include "engine/PluginLoader.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/files/File.h"
#include "platform/files/FileFind.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/UserFolders.h"

namespace zeplo {

namespace {

// A plug-in keeps its state in the library's globals and the contract has no instance handle, while
// the system's loader hands a second load of the same file the instance already loaded. So the first
// engine loads the file itself and every further engine a private copy, and each has its own state.
std::mutex loadedLock;
std::map<std::u16string, int32_t> loadedCount; // accepted plug-ins by file, over all engines

bool CopyFile(const std::u16string& from, const std::u16string& to) {
    File in;
    File out;
    if (!in.OpenRead(from) || !out.OpenWrite(to)) {
        return false;
    }
    static uint8_t buffer[64 * 1024];
    uint32_t got = 0;
    while (in.Read(buffer, sizeof(buffer), &got) && got > 0) {
        if (!out.Write(buffer, got)) {
            return false;
        }
    }
    return got == 0 && out.Close();
}

// Loads a copy made in the per-user runtime folder, which nobody else may enter, and removes the file
// again at once: the loaded library stays mapped.
bool OpenPrivateCopy(const std::u16string& path, DynamicLibrary& library) {
    static std::atomic<uint32_t> copies{0};
    std::u16string folder = RuntimeFolder();
    if (folder.empty()) {
        return false;
    }
    std::u16string copy = JoinPath(folder, WidePath("zeplo-plugin-" + std::to_string(CurrentProcessId()) +
                                                    "-" + std::to_string(copies.fetch_add(1)) + ".so"));
    bool opened = CopyFile(path, copy) && library.Open(copy);
    RemoveFile(copy);
    return opened;
}

bool OpenLibrary(const std::u16string& path, DynamicLibrary& library) {
    return loadedCount[path] > 0 ? OpenPrivateCopy(path, library) : library.Open(path);
}

} // namespace

bool IsValidDecoderDescriptor(const ZeploDecoderDescriptor* d) {
    if (!d || d->Version != ZEPLO_PLUGIN_VERSION || d->Kind != ZEPLO_PLUGIN_KIND) {
        return false;
    }
    const void* entries[] = {
        reinterpret_cast<const void*>(d->Init),         reinterpret_cast<const void*>(d->Release),
        reinterpret_cast<const void*>(d->GetCaps),      reinterpret_cast<const void*>(d->Unused24),
        reinterpret_cast<const void*>(d->SetEqualizer), reinterpret_cast<const void*>(d->Unused32),
        reinterpret_cast<const void*>(d->Unused36),     reinterpret_cast<const void*>(d->Unused40),
        reinterpret_cast<const void*>(d->IsSupported),  reinterpret_cast<const void*>(d->OpenFile),
        reinterpret_cast<const void*>(d->Seek),         reinterpret_cast<const void*>(d->StartDecode),
        reinterpret_cast<const void*>(d->Decode),       reinterpret_cast<const void*>(d->Rewind),
        reinterpret_cast<const void*>(d->CloseFile),    reinterpret_cast<const void*>(d->GetTags),
        reinterpret_cast<const void*>(d->GetFileTags),  reinterpret_cast<const void*>(d->OpenStream),
        reinterpret_cast<const void*>(d->DecodeStream), reinterpret_cast<const void*>(d->CloseStream),
    };
    for (const void* entry : entries) {
        if (!entry) {
            return false;
        }
    }
    return true;
}

std::vector<std::u16string> DeclaredExtensions(const char* const* list) {
    std::vector<std::u16string> extensions;
    for (size_t i = 0; list != nullptr && list[i] != nullptr && i < ZEPLO_EXTENSIONS_MAX; ++i) {
        std::u16string extension;
        bool valid = true;
        for (const char* c = list[i]; *c != 0 && valid; ++c) {
            const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
            valid = ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) &&
                    extension.size() < ZEPLO_EXTENSION_MAX;
            extension.push_back(static_cast<char16_t>(lower));
        }
        if (valid && !extension.empty()) {
            extensions.push_back(std::move(extension));
        }
    }
    return extensions;
}

void LoadDecoderPlugins(const std::u16string& folder, DecoderPluginList& plugins) {
    FileFind find;
    if (folder.empty() || !find.Open(folder, u"*.so")) {
        return;
    }
    FoundFile entry;
    while (find.Next(&entry)) {
        if (entry.IsDirectory) {
            continue;
        }
        auto plugin = std::make_unique<DecoderPlugin>();
        plugin->Path = JoinPath(folder, entry.Name);
        std::lock_guard<std::mutex> guard(loadedLock);
        if (!OpenLibrary(plugin->Path, plugin->Library)) {
            continue;
        }
        auto getDecoder = reinterpret_cast<ZeploGetDecoderFunction>(plugin->Library.Symbol("mapGetDecoder"));
        const ZeploDecoderDescriptor* descriptor = getDecoder ? getDecoder() : nullptr;
        if (descriptor == nullptr || !IsValidDecoderDescriptor(descriptor)) {
            continue; // the library is unloaded with the record
        }
        plugin->Descriptor = descriptor;
        descriptor->Init();
        plugin->Caps = descriptor->GetCaps();
        // Optional: a plug-in built before the list existed loads all the same.
        auto getExtensions =
            reinterpret_cast<ZeploGetExtensionsFunction>(plugin->Library.Symbol(ZEPLO_EXTENSIONS_FUNCTION));
        if (getExtensions != nullptr && plugin->Has(ZEPLO_CAP_FILES)) {
            plugin->Extensions = DeclaredExtensions(getExtensions());
        }
        ++loadedCount[plugin->Path];
        plugins.push_back(std::move(plugin));
    }
}

void UnloadDecoderPlugins(DecoderPluginList& plugins) {
    std::lock_guard<std::mutex> guard(loadedLock);
    for (auto& plugin : plugins) {
        plugin->Descriptor->Release();
        plugin->Library.Close();
        if (--loadedCount[plugin->Path] == 0) {
            loadedCount.erase(plugin->Path);
        }
    }
    plugins.clear();
}

} // namespace zeplo
