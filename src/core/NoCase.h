#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zeplo {

// The program's one case-insensitive order: position by position after folding A..Z to a..z (the C
// locale's tolower on 16-bit characters); a prefix sorts first. Negative, 0 or positive.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// Sorts by CompareNoCase, keeping entries that compare equal in the order they were found.
void SortNoCase(std::vector<std::u16string>& entries);

} // namespace zeplo
