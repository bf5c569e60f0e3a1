#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryContents.h"

namespace zeplo {

// One hive: its keys in memory and the file behind them. The file is read at first use; every
// operation holds the store's lock, so keys may be used from any thread. This is also where live
// device state would be laid over the file's keys: every lookup goes through here.
class RegistryStore {
public:
    RegistryStore(std::u16string_view fileName, std::u16string_view label)
        : fileName_(fileName), label_(label) {}

    RegistryResult CreateKey(std::u16string_view path, bool* created);
    RegistryResult OpenKey(std::u16string_view path);
    RegistryResult Query(std::u16string_view path, std::u16string_view name, RegistryType* type, void* data,
                         uint32_t* size);
    RegistryResult QueryString(std::u16string_view path, std::u16string_view name, std::u16string* text);
    RegistryResult Set(std::u16string_view path, std::u16string_view name, RegistryType type,
                       const void* data, uint32_t size);
    RegistryResult Flush();
    void Forget();

private:
    // Reads the file on first use; false when the store cannot be used this run.
    bool EnsureLoaded();
    const RegistryValueData* FindLocked(std::u16string_view path, std::u16string_view name) const;
    RegistryResult FlushLocked();

    std::mutex mutex_;
    const std::u16string fileName_; // "user.reg" in $XDG_CONFIG_HOME/zeplo/
    const std::u16string label_;    // the hive's name for messages
    std::u16string folder_;
    RegistryContents contents_;
    bool loaded_ = false;
    bool available_ = false;
    bool dirty_ = false;
};

RegistryStore& StoreOf(RegistryHive hive);

// Sends a message to standard error and to the installed hook.
void ReportRegistryProblem(const std::u16string& message);

} // namespace zeplo
