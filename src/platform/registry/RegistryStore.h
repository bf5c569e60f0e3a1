#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryContents.h"

namespace zeplo {

// One hive: its keys in memory and the file behind them. The file is read at first use; every
// operation holds the store's lock, so keys may be used from any thread. Live device state is laid
// over the file's keys here: a live value hides the file's value of the same name and is never
// written to the file.
//
// A person may edit the file while the program runs. So a flush first reads the file again and, when
// it differs from what this store last read or wrote, takes the file as it now is and lays over it only
// the keys and values this run changed since its last flush. The file is read and written outside the
// store's lock, so a slow disk holds up only flushes, never a query or a change.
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
    void SetLive(std::u16string_view path, std::u16string_view name, RegistryType type, const void* data,
                 uint32_t size);
    void RemoveLive(std::u16string_view path, std::u16string_view name);
    // Writes the file now when anything changed; a store never used writes nothing.
    RegistryResult Flush();
    // Leaves the write to the background writer when anything changed.
    void FlushLater();
    void Forget();

private:
    // A key (Name unset) or a value this run changed since the last flush.
    struct Change {
        std::u16string Key;
        std::optional<std::u16string> Name;
    };

    // Reads the file on first use; false when the store cannot be used this run.
    bool EnsureLoaded();
    // Moves a file that cannot be parsed aside; false when even that fails.
    bool MoveAside(const std::u16string& file, size_t badLine, std::u16string_view then);
    // The live value, else the file's when the file could be loaded.
    const RegistryValueData* FindLocked(std::u16string_view path, std::u16string_view name,
                                        bool loaded) const;
    void NoteChange(std::u16string_view key, std::optional<std::u16string_view> name);
    // Takes the file's new text as the base and lays this run's changes over it; false when the text
    // cannot be parsed and the file cannot be moved aside either, so it must not be replaced.
    bool TakeEdits(const std::u16string& file, const std::optional<std::string>& onDisk);

    std::mutex flushMutex_; // one flush at a time; taken before mutex_
    std::mutex mutex_;
    const std::u16string fileName_; // "user.reg" in $XDG_CONFIG_HOME/zeplo/
    const std::u16string label_;    // the hive's name for messages
    std::u16string folder_;
    RegistryContents contents_;
    RegistryContents live_;
    std::optional<std::string> knownText_; // the file as last read or written; none when it was missing
    std::vector<Change> changes_;
    bool loaded_ = false;
    bool available_ = false;
};

RegistryStore& StoreOf(RegistryHive hive);

// Sends a message to standard error and to the installed hook.
void ReportRegistryProblem(const std::u16string& message);

} // namespace zeplo
