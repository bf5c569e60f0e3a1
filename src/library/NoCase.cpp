#include "library/NoCase.h"

#include <algorithm>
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
        // The long shared folder prefixes of a file list are skipped four characters at a time,
        // and only characters that differ are folded.
        while (i + 4 <= common && std::memcmp(a.data() + i, b.data() + i, 4 * sizeof(char16_t)) == 0) {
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
    // Sorting positions and moving each string once is cheaper than merging the strings themselves.
    std::vector<uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&entries](uint32_t a, uint32_t b) {
        return CompareNoCase(entries[a], entries[b]) < 0;
    });
    std::vector<std::u16string> sorted;
    sorted.reserve(entries.size());
    for (const uint32_t k : order) {
        sorted.push_back(std::move(entries[k]));
    }
    entries = std::move(sorted);
}

} // namespace zeplo
