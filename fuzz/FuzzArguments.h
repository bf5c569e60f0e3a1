#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zeplo::fuzz {

// The input cut at its zero bytes into command-line arguments, as a shell hands them over.
inline std::vector<std::string> SplitArguments(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) {
        args.push_back(std::move(current));
    }
    return args;
}

} // namespace zeplo::fuzz
