#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace zeplo::test {

// The three screens the interface is looked at on: small and upright, square, double resolution.
inline auto ThreeScreens() {
    return ::testing::Values(std::pair{240, 320}, std::pair{320, 320}, std::pair{480, 640});
}

inline std::string ScreenSizeName(const ::testing::TestParamInfo<std::pair<int32_t, int32_t>>& size) {
    return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
}

} // namespace zeplo::test
