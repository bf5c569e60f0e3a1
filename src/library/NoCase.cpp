#include "library/NoCase.h"

#include <algorithm>

namespace zeplo {
namespace {

char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t x = Fold(a[i]);
        const char16_t y = Fold(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

void SortNoCase(std::vector<std::u16string>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const std::u16string& a, const std::u16string& b) {
        return CompareNoCase(a, b) < 0;
    });
}

} // namespace zeplo
