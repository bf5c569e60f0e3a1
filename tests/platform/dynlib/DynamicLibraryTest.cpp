#include "platform/dynlib/DynamicLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/files/Path.h"

namespace zeplo {
namespace {

TEST(DynamicLibraryTest, LoadsResolvesAndUnloads) {
    DynamicLibrary library;
    ASSERT_TRUE(library.Open(WidePath(ZEPLO_TEST_PLUGIN))) << NativePath(library.Error());
    using Answer = int (*)();
    const auto answer = reinterpret_cast<Answer>(library.Symbol("zeploTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.Symbol("noSuchSymbol"), nullptr);

    DynamicLibrary moved = std::move(library);
    EXPECT_FALSE(library.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_EQ(moved.Symbol("zeploTestAnswer"), nullptr);
    // What the library brought along stays for the process's life.
    EXPECT_NE(dlopen("libogg.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

TEST(DynamicLibraryTest, AnImportNothingProvidesRefusesTheLoad) {
    DynamicLibrary library;
    EXPECT_FALSE(library.Open(WidePath(ZEPLO_BROKEN_PLUGIN)));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_NE(NativePath(library.Error()).find("zeploFunctionNobodyDefines"), std::string::npos)
        << NativePath(library.Error());
}

TEST(DynamicLibraryTest, FailuresCarryTheLoadersMessage) {
    DynamicLibrary library;
    EXPECT_FALSE(library.Open(u"/no/such/plugin.so"));
    EXPECT_FALSE(library.Error().empty());
    // A bare name is a file in the current folder, never a search of the system's library path.
    EXPECT_FALSE(library.Open(u"libc.so.6"));
    EXPECT_FALSE(library.IsOpen());
}

} // namespace
} // namespace zeplo
