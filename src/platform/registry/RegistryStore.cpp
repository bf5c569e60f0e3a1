/*
 * Keeps each hive's keys in memory, loads them from a text file and writes changes back. Set and
 * CreateKey alter contents_ and note in changes_ what they touched; Flush later turns those notes
 * into a new file. Flush picks the file under mutex_, reads it unlocked, locks again to merge and
 * format, and writes unlocked. Comparing the text it read with knownText_ tells it whether the
 * file was altered by someone else. EnsureLoaded, FindLocked, NoteChange and TakeEdits rely on
 * their caller holding mutex_.
 */
#include "platform/registry/RegistryStore.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/File.h"
#include "platform/files/FileFind.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/registry/RegistryText.h"
#include "platform/registry/RegistryWriter.h"
#include "platform/system/UserFolders.h"

namespace zeplo {
namespace {

// Atomic, so a hook can be installed while other threads report problems; null means no hook.
std::atomic<RegistryReportHook> reportHook{nullptr};

// Reads errno, so it has to run before another call can overwrite the error.
std::u16string ErrorText() {
    return WidePath(std::strerror(errno));
}

// A name for the moved-aside file that is not taken yet: <file>.broken-<local time>[-n].
std::u16string BrokenName(const std::u16string& file) {
    char stamp[32] = "unknown";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    }
    std::u16string name = file + u".broken-" + WidePath(stamp);
    // The plain name is tried first and a taken one gets -2, then -3 and so on, so a file moved
    // aside earlier in the same second is kept.
    for (int n = 2; PathExists(name); ++n) {
        name = file + u".broken-" + WidePath(stamp) + u"-" + WidePath(std::to_string(n));
    }
    return name;
}

// The file a symbolic link names (a settings file kept with other dotfiles, say), so that replacing
// the file keeps the link; the path itself when it is no link or names nothing.
std::u16string LinkTarget(const std::u16string& path) {
    const std::string native = NativePath(path);
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and never show a link here.
    if (lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    // Given a null buffer, realpath allocates the result with malloc, hence the free below.
    char* resolved = realpath(native.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::u16string target = WidePath(resolved);
    std::free(resolved);
    return target;
}

// Whether a process with this id runs now. One we may not signal still runs.
bool ProcessRuns(pid_t pid) {
    // Signal 0 delivers nothing and only checks the target. EPERM therefore counts as running, and
    // only ESRCH means the process is gone.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// Removes the "<file>.tmp-<pid>" files that a save killed half-way left behind. A process that still
// runs may be writing its file this moment, so only those of ended processes go.
void RemoveStaleTemporaries(const std::u16string& file) {
    const std::u16string folder = ParentPath(file);
    // The file's name without its folder: "/a/user.reg" has the folder "/a", so the name starts at
    // 2 + 1 = 3. The root folder is itself the slash, so nothing is added for it.
    const std::u16string prefix = file.substr(folder.size() + (folder == u"/" ? 0 : 1)) + u".tmp-";
    FileFind find;
    if (!find.Open(folder, prefix + u"*")) {
        return;
    }
    FoundFile entry;
    while (find.Next(&entry)) {
        const std::u16string_view digits = std::u16string_view(entry.Name).substr(prefix.size());
        // Nine digits at most keep the number within a 32-bit pid: 999999999 is below 2147483647.
        if (entry.IsDirectory || !entry.Name.starts_with(prefix) || digits.empty() || digits.size() > 9) {
            continue;
        }
        pid_t pid = 0;
        for (const char16_t digit : digits) {
            // Anything but a digit turns pid into -1 and ends the loop: "12x" goes 1, 12, -1 and
            // the file is left alone.
            pid = digit >= u'0' && digit <= u'9' ? pid * 10 + (digit - u'0') : -1;
            if (pid < 0) {
                break;
            }
        }
        // Zero is refused too, because kill(0, 0) asks about the caller's own process group rather
        // than one process.
        if (pid > 0 && !ProcessRuns(pid)) {
            RemoveFile(JoinPath(folder, entry.Name));
        }
    }
}

enum class ReadOutcome { Read, Missing, Failed };

ReadOutcome ReadWholeFile(const std::u16string& path, std::string* text) {
    File file;
    if (!file.OpenRead(path)) {
        // Only an absent file may pass for an empty store. Any other error has to be Failed, or a
        // later flush would replace settings that were never read.
        return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    const int64_t size = file.Size();
    // 64 << 20 is 64 MiB, which also keeps the size within the uint32_t used for reading.
    if (size < 0 || size > (64 << 20)) {
        return ReadOutcome::Failed;
    }
    text->resize(static_cast<size_t>(size));
    uint32_t got = 0;
    if (!file.ReadFull(text->data(), static_cast<uint32_t>(text->size()), &got)) {
        return ReadOutcome::Failed;
    }
    // Cut to the bytes really read, in case the file shrank after its size was taken.
    text->resize(got);
    return ReadOutcome::Read;
}

} // namespace

void SetRegistryReportHook(RegistryReportHook hook) {
    reportHook.store(hook);
}

// EnsureLoaded and TakeEdits report while mutex_ is held, and that mutex is not recursive, so a
// hook must not call back into the store. The text pointer it gets belongs to message and must not
// be kept after the hook returns.
void ReportRegistryProblem(const std::u16string& message) {
    std::fprintf(stderr, "zeplo: %s\n", NativePath(message).c_str());
    // Loaded once, so the pointer tested is the pointer called even if the hook is exchanged
    // meanwhile.
    if (RegistryReportHook hook = reportHook.load()) {
        hook(message.c_str());
    }
}

// Both stores are built on the first call and keep their addresses until exit. A hive other than
// LocalMachine gets the user store.
RegistryStore& StoreOf(RegistryHive hive) {
    static RegistryStore user(u"user.reg", u"HKEY_CURRENT_USER");
    static RegistryStore machine(u"machine.reg", u"HKEY_LOCAL_MACHINE");
    return hive == RegistryHive::LocalMachine ? machine : user;
}

bool RegistryStore::EnsureLoaded() {
    if (loaded_) {
        return available_;
    }
    // Set before the attempt, so a failed load is not repeated on every call; available_ keeps the
    // outcome until Forget clears both.
    loaded_ = true;
    available_ = false;
    changes_.clear();
    contents_ = {};
    knownText_.reset();
    folder_ = JoinPath(ConfigFolder(), u"zeplo");
    const std::u16string file = JoinPath(folder_, fileName_);
    // Flush writes its temporary file beside the link's target, so leftovers are looked for there
    // and not beside the link.
    RemoveStaleTemporaries(LinkTarget(file));
    std::string text;
    switch (ReadWholeFile(file, &text)) {
    case ReadOutcome::Missing:
        // knownText_ stays unset, which Flush finds equal to a file that is still missing.
        available_ = true;
        return true;
    case ReadOutcome::Failed:
        // Never replace a file we could not read: the settings in it may be fine.
        ReportRegistryProblem(u"cannot read " + file + u" (" + ErrorText() + u"); " + label_ +
                              u" is not saved this run");
        return false;
    case ReadOutcome::Read:
        break;
    }
    size_t badLine = 0;
    if (ParseRegistryText(text, &contents_, &badLine)) {
        // The raw text is kept rather than a formatted copy, so that a plain comparison in Flush
        // notices even an edited comment or blank line.
        knownText_ = std::move(text);
        available_ = true;
        return true;
    }
    // A failed parse leaves the keys read before the bad line, and these must not pass for the
    // whole store.
    contents_ = {};
    available_ = MoveAside(file, badLine, u"starting with an empty store");
    return available_;
}

bool RegistryStore::MoveAside(const std::u16string& file, size_t badLine, std::u16string_view then) {
    const std::u16string aside = BrokenName(file);
    const std::u16string where = u" cannot be parsed (line " + WidePath(std::to_string(badLine)) + u")";
    if (!RenamePath(file, aside)) {
        ReportRegistryProblem(file + where + u" nor moved aside (" + ErrorText() + u"); " + label_ +
                              u" is not saved this run");
        return false;
    }
    ReportRegistryProblem(file + where + u"; moved aside to " + aside + u", " + std::u16string(then));
    return true;
}

// The result points into live_ or contents_ and is good only while mutex_ is held. Live values are
// found even when the file could not be loaded.
const RegistryValueData* RegistryStore::FindLocked(std::u16string_view path, std::u16string_view name,
                                                   bool loaded) const {
    for (const RegistryContents* contents : {&live_, loaded ? &contents_ : nullptr}) {
        const RegistryKeyData* key = contents != nullptr ? contents->FindKey(path) : nullptr;
        const RegistryValueData* value = key != nullptr ? FindValue(*key, name) : nullptr;
        if (value != nullptr) {
            return value;
        }
    }
    return nullptr;
}

namespace {

// Stores the value into the key, adding it when missing; data may be null for no bytes.
const RegistryValueData& StoreValue(RegistryKeyData& key, std::u16string_view name, RegistryType type,
                                    const void* data, uint32_t size) {
    // A value set again keeps its place and the spelling of its name; only type and data change.
    RegistryValueData* value = FindValue(key, name);
    if (value == nullptr) {
        key.Values.push_back({std::u16string(name), type, {}});
        value = &key.Values.back();
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    value->Type = type;
    value->Data.assign(bytes, bytes + (bytes != nullptr ? size : 0));
    return *value;
}

} // namespace

// Neither loads the file nor notes a change, which is what keeps live values out of every flush.
void RegistryStore::SetLive(std::u16string_view path, std::u16string_view name, RegistryType type,
                            const void* data, uint32_t size) {
    std::lock_guard lock(mutex_);
    RegistryKeyData* key = live_.FindKey(path);
    if (key == nullptr) {
        live_.Keys.push_back({std::u16string(path), {}});
        key = &live_.Keys.back();
    }
    StoreValue(*key, name, type, data, size);
}

// The key's entry stays in live_ after its last value goes, so OpenKey still succeeds for it.
void RegistryStore::RemoveLive(std::u16string_view path, std::u16string_view name) {
    std::lock_guard lock(mutex_);
    RegistryKeyData* key = live_.FindKey(path);
    if (key != nullptr) {
        std::erase_if(key->Values,
                      [&](const RegistryValueData& value) { return RegistryNamesEqual(value.Name, name); });
    }
}

RegistryResult RegistryStore::CreateKey(std::u16string_view path, bool* created) {
    std::lock_guard lock(mutex_);
    if (!EnsureLoaded()) {
        return RegistryResult::Unavailable;
    }
    // Taken before the key is added. With only "A\B" stored, creating "A" adds an entry for it but
    // reports created as false, since "A" already existed as a parent.
    const bool exists = contents_.KeyExists(path);
    if (contents_.FindKey(path) == nullptr) {
        contents_.Keys.push_back({std::u16string(path), {}});
        NoteChange(path, std::nullopt);
    }
    if (created != nullptr) {
        *created = !exists;
    }
    return RegistryResult::Success;
}

RegistryResult RegistryStore::OpenKey(std::u16string_view path) {
    std::lock_guard lock(mutex_);
    // Checked before loading, so a key with live state opens even when the file is unusable.
    if (live_.KeyExists(path)) {
        return RegistryResult::Success;
    }
    if (!EnsureLoaded()) {
        return RegistryResult::Unavailable;
    }
    return contents_.KeyExists(path) ? RegistryResult::Success : RegistryResult::NotFound;
}

RegistryResult RegistryStore::Query(std::u16string_view path, std::u16string_view name, RegistryType* type,
                                    void* data, uint32_t* size) {
    std::lock_guard lock(mutex_);
    const bool loaded = EnsureLoaded();
    // A failed load matters only when no live value answers the query.
    const RegistryValueData* value = FindLocked(path, name, loaded);
    if (value == nullptr) {
        return loaded ? RegistryResult::NotFound : RegistryResult::Unavailable;
    }
    if (type != nullptr) {
        *type = value->Type;
    }
    const uint32_t length = static_cast<uint32_t>(value->Data.size());
    // The capacity is saved before *size is overwritten with the length needed. For a 10-byte
    // value and *size 4 the caller gets MoreData, *size becomes 10 and data is not touched.
    const uint32_t capacity = size != nullptr ? *size : 0;
    if (size != nullptr) {
        *size = length;
    }
    // Without a buffer the call only asks for type and length, so this is a success and not
    // MoreData.
    if (data == nullptr) {
        return RegistryResult::Success;
    }
    if (size == nullptr || capacity < length) {
        return RegistryResult::MoreData;
    }
    if (length > 0) {
        std::memcpy(data, value->Data.data(), length);
    }
    return RegistryResult::Success;
}

RegistryResult RegistryStore::QueryString(std::u16string_view path, std::u16string_view name,
                                          std::u16string* text) {
    std::lock_guard lock(mutex_);
    const bool loaded = EnsureLoaded();
    const RegistryValueData* value = FindLocked(path, name, loaded);
    if (value == nullptr && !loaded) {
        return RegistryResult::Unavailable;
    }
    // A value of another type is reported as not found, never converted.
    if (value == nullptr || value->Type != RegistryType::Sz) {
        return RegistryResult::NotFound;
    }
    text->clear();
    // Joins byte pairs, low byte first, up to a zero unit or the end of the data: 41 00 42 00 00
    // 00 gives "AB". A missing terminator is accepted and an odd last byte is ignored.
    for (size_t i = 0; i + 1 < value->Data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value->Data[i] | (value->Data[i + 1] << 8));
        if (c == 0) {
            break;
        }
        *text += c;
    }
    return RegistryResult::Success;
}

RegistryResult RegistryStore::Set(std::u16string_view path, std::u16string_view name, RegistryType type,
                                  const void* data, uint32_t size) {
    std::lock_guard lock(mutex_);
    if (!EnsureLoaded()) {
        return RegistryResult::Unavailable;
    }
    RegistryKeyData* key = contents_.FindKey(path);
    if (key == nullptr) {
        // A key that exists only as the parent of others gets an entry of its own; one that is gone
        // altogether was opened before a reload.
        if (!contents_.KeyExists(path)) {
            return RegistryResult::NotFound;
        }
        contents_.Keys.push_back({std::u16string(path), {}});
        key = &contents_.Keys.back();
    }
    // A key added just above needs no note of its own, because TakeEdits creates the key of any
    // value it carries over.
    NoteChange(key->Path, StoreValue(*key, name, type, data, size).Name);
    return RegistryResult::Success;
}

// Notes hold names and no data. The data is looked up in contents_ at flush time, so a value set
// ten times needs one note and its last data is written. A note for a key and one for a value in
// it stay separate.
void RegistryStore::NoteChange(std::u16string_view key, std::optional<std::u16string_view> name) {
    for (const Change& change : changes_) {
        if (RegistryNamesEqual(change.Key, key) && change.Name.has_value() == name.has_value() &&
            (!name || RegistryNamesEqual(*change.Name, *name))) {
            return;
        }
    }
    changes_.push_back({std::u16string(key), name ? std::optional<std::u16string>(*name) : std::nullopt});
}

bool RegistryStore::TakeEdits(const std::u16string& file, const std::optional<std::string>& onDisk) {
    // Stays empty when the file is missing, so after a deletion only the changes not yet written
    // are carried over.
    RegistryContents base;
    size_t badLine = 0;
    if (onDisk && !ParseRegistryText(*onDisk, &base, &badLine)) {
        // An edit that broke the file is kept beside it; the values in memory are written whole.
        return MoveAside(file, badLine, u"writing the values in memory");
    }
    for (const Change& change : changes_) {
        const RegistryKeyData* source = contents_.FindKey(change.Key);
        if (source == nullptr) {
            continue;
        }
        RegistryKeyData* target = base.FindKey(change.Key);
        if (target == nullptr) {
            base.Keys.push_back({source->Path, {}});
            target = &base.Keys.back();
        }
        // A note for a key has no name, so value is null and only the key itself is carried over.
        const RegistryValueData* value = change.Name ? FindValue(*source, *change.Name) : nullptr;
        if (value == nullptr) {
            continue;
        }
        if (RegistryValueData* existing = FindValue(*target, value->Name)) {
            *existing = *value;
        } else {
            target->Values.push_back(*value);
        }
    }
    // Replaced only after the loop, because source and value point into the old contents_.
    contents_ = std::move(base);
    return true;
}

RegistryResult RegistryStore::Flush() {
    std::lock_guard flushing(flushMutex_);
    std::u16string file;
    {
        std::lock_guard lock(mutex_);
        // A store that is unused or unchanged succeeds without touching the disk; one whose load
        // failed answers Unavailable.
        if (!loaded_ || !available_ || changes_.empty()) {
            return available_ || !loaded_ ? RegistryResult::Success : RegistryResult::Unavailable;
        }
        file = LinkTarget(JoinPath(folder_, fileName_));
    }
    std::string onDisk;
    const ReadOutcome outcome = ReadWholeFile(file, &onDisk);
    if (outcome == ReadOutcome::Failed) {
        ReportRegistryProblem(u"cannot read " + file + u" (" + ErrorText() + u") to take in its edits; " +
                              label_ + u" is not written now");
        return RegistryResult::Unavailable;
    }
    std::string text;
    std::vector<Change> written;
    {
        std::lock_guard lock(mutex_);
        std::optional<std::string> now;
        if (outcome == ReadOutcome::Read) {
            now = std::move(onDisk);
        }
        // An unset optional differs from any text, so a file that appeared or vanished counts as
        // edited too. On failure changes_ has not been moved out yet, so the notes wait for the
        // next flush.
        if (now != knownText_ && !TakeEdits(file, now)) {
            return RegistryResult::Unavailable;
        }
        text = FormatRegistryText(
            contents_, "Zeplo " + NativePath(label_) +
                           ". Keys in [brackets], then \"name\"=sz:\"text\", dword:<bytes>:<hex> or "
                           "hex(<type>):<bytes>.");
        // Text and notes are taken under the same lock. A change made during the write is noted
        // afresh and goes out with the next flush.
        written = std::move(changes_);
        changes_.clear();
    }
    // The process id keeps two running programs off the same temporary file and tells
    // RemoveStaleTemporaries whose it was. Being in the same folder lets the file be renamed into
    // place.
    const std::u16string temporary = file + u".tmp-" + WidePath(std::to_string(getpid()));
    // The steps below stop at the first failure. Sync comes before the rename, since otherwise a
    // crash could leave the final name on data that never reached the disk.
    File out;
    // Write a complete new file beside the old one and swap it in, so a crash or a full disk leaves
    // either the old file or the new one, never half of one.
    const bool ok = CreateFolderTree(folder_, 0700) && out.OpenWrite(temporary) &&
                    out.Write(text.data(), static_cast<uint32_t>(text.size())) && out.Sync() && out.Close() &&
                    RenamePath(temporary, file);
    if (!ok) {
        // Saved first, because closing and removing the file may overwrite errno.
        const std::u16string reason = ErrorText();
        out.Close();
        RemoveFile(temporary);
        ReportRegistryProblem(u"cannot write " + file + u" (" + reason + u")");
        // Still unwritten: the next flush tries again.
        std::lock_guard lock(mutex_);
        // The same names may have been noted again during the write; NoteChange drops the
        // duplicates.
        for (const Change& change : written) {
            NoteChange(change.Key, change.Name);
        }
        return RegistryResult::WriteFailed;
    }
    // The rename is an entry in the folder, so the folder is synced as well to make it outlast a
    // crash.
    SyncFolder(ParentPath(file));
    std::lock_guard lock(mutex_);
    knownText_ = std::move(text);
    return RegistryResult::Success;
}

void RegistryStore::FlushLater() {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = !changes_.empty();
    }
    // Done after the lock is released, so mutex_ is not held while the writer takes the request.
    if (changed) {
        RegistryWriter::Instance().Request(*this);
    }
}

// Waits for a running flush, which would otherwise set knownText_ again after the reset. Unwritten
// changes and live values are dropped, and the next use reads the file again.
void RegistryStore::Forget() {
    std::lock_guard flushing(flushMutex_);
    std::lock_guard lock(mutex_);
    loaded_ = false;
    available_ = false;
    changes_.clear();
    contents_ = {};
    live_ = {};
    knownText_.reset();
}

void RegistryReload() {
    StoreOf(RegistryHive::CurrentUser).Forget();
    StoreOf(RegistryHive::LocalMachine).Forget();
}

} // namespace zeplo
