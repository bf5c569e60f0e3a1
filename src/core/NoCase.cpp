#include "core/NoCase.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace zeplo {
namespace {

char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < common) {
        // The long shared folder prefixes of a file list are compared four characters at a time,
        // and only characters that differ are folded.
        while (i + 4 <= common) {
            uint64_t x = 0;
            uint64_t y = 0;
            std::memcpy(&x, a.data() + i, sizeof x);
            std::memcpy(&y, b.data() + i, sizeof y);
            if (x != y) {
                // The first differing character holds the lowest differing bits on a little-endian
                // machine and the highest on a big-endian one.
                const int bit = std::endian::native == std::endian::little ? std::countr_zero(x ^ y)
                                                                           : std::countl_zero(x ^ y);
                i += static_cast<size_t>(bit) / 16;
                break;
            }
            i += 4;
        }
        while (i < common && a[i] == b[i]) {
            ++i;
        }
        if (i == common) {
            break;
        }
        const char16_t x = Fold(a[i]);
        const char16_t y = Fold(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        ++i;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

void SortNoCase(std::vector<std::u16string>& entries) {
    if (entries.size() < 2) {
        return;
    }
    // A file list's paths all start with the same folders: characters that every entry shares decide
    // nothing, so the compares start after them.
    size_t shared = entries.front().size();
    for (const std::u16string& entry : entries) {
        const std::u16string_view first(entries.front().data(), std::min(shared, entry.size()));
        shared = static_cast<size_t>(std::mismatch(first.begin(), first.end(), entry.begin()).first -
                                     first.begin());
    }
    // The first four folded characters after them, as one number, settle most compares: a missing
    // character counts as 0, below every other, as a prefix sorts first. Equal keys compare in full.
    std::vector<uint64_t> keys(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const std::u16string& entry = entries[k];
        for (size_t i = shared; i < shared + 4; ++i) {
            keys[k] = (keys[k] << 16) | (i < entry.size() ? Fold(entry[i]) : 0u);
        }
    }
    // Sorting positions and moving each string once is cheaper than merging the strings themselves.
    std::vector<uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&entries, &keys, shared](uint32_t a, uint32_t b) {
        if (keys[a] != keys[b]) {
            return keys[a] < keys[b];
        }
        return CompareNoCase(std::u16string_view(entries[a]).substr(shared),
                             std::u16string_view(entries[b]).substr(shared)) < 0;
    });
    std::vector<std::u16string> sorted;
    sorted.reserve(entries.size());
    for (const uint32_t k : order) {
        sorted.push_back(std::move(entries[k]));
    }
    entries = std::move(sorted);
}

} // namespace zeplo
