#include "engine/PluginLoader.h"

#include "platform/files/FileFind.h"
#include "platform/files/Path.h"

namespace zeplo {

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
        if (!plugin->Library.Open(JoinPath(folder, entry.Name))) {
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
        plugins.push_back(std::move(plugin));
    }
}

void UnloadDecoderPlugins(DecoderPluginList& plugins) {
    for (auto& plugin : plugins) {
        plugin->Descriptor->Release();
        plugin->Library.Close();
    }
    plugins.clear();
}

} // namespace zeplo
