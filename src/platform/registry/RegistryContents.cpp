/*
 * Finds keys and values by name and cleans up key paths. Keys sit in one flat list under their
 * full paths, so a parent need not have an entry of its own and KeyExists infers it from longer
 * paths. Lookups compare through RegistryNamesEqual, so names that differ only in case mean one
 * entry. The pointers that FindKey and FindValue return lead into the vectors and go stale once
 * the vector grows or is replaced.
 */
#include "platform/registry/RegistryContents.h"

namespace zeplo {
namespace {

char16_t FoldCase(char16_t c) {
    // Both ranges lie 0x20 below their lower case: 'A' (0x41) becomes 0x61 and 0xC0 becomes 0xE0.
    // 0xD7 is the multiplication sign, which has no case.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

} // namespace

bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

// The result is written only on success. A path of nothing but "\" trims to empty and is refused.
bool NormaliseKeyPath(std::u16string_view path, std::u16string* normalised) {
    while (!path.empty() && path.front() == u'\\') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == u'\\') {
        path.remove_suffix(1);
    }
    if (path.empty() || path.find(u"\\\\") != std::u16string_view::npos) {
        return false;
    }
    for (size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        // Key paths are written to the file as they stand, so they must be plain text.
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        const bool paired = high && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF;
        if (c < 0x20 || c == 0x7F || (high && !paired) ||
            (low && (i == 0 || path[i - 1] < 0xD800 || path[i - 1] > 0xDBFF))) {
            return false;
        }
    }
    *normalised = path;
    return true;
}

RegistryKeyData* RegistryContents::FindKey(std::u16string_view path) {
    for (RegistryKeyData& key : Keys) {
        if (RegistryNamesEqual(key.Path, path)) {
            return &key;
        }
    }
    return nullptr;
}

const RegistryKeyData* RegistryContents::FindKey(std::u16string_view path) const {
    return const_cast<RegistryContents*>(this)->FindKey(path);
}

bool RegistryContents::KeyExists(std::u16string_view path) const {
    for (const RegistryKeyData& key : Keys) {
        const std::u16string_view candidate = key.Path;
        // The separator must follow the prefix: with only "Foo\Bar" stored, "Foo" exists but "Fo"
        // does not.
        if (RegistryNamesEqual(candidate, path) ||
            (candidate.size() > path.size() && candidate[path.size()] == u'\\' &&
             RegistryNamesEqual(candidate.substr(0, path.size()), path))) {
            return true;
        }
    }
    return false;
}

RegistryValueData* FindValue(RegistryKeyData& key, std::u16string_view name) {
    for (RegistryValueData& value : key.Values) {
        if (RegistryNamesEqual(value.Name, name)) {
            return &value;
        }
    }
    return nullptr;
}

const RegistryValueData* FindValue(const RegistryKeyData& key, std::u16string_view name) {
    return FindValue(const_cast<RegistryKeyData&>(key), name);
}

} // namespace zeplo
