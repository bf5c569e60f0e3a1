/*
 * Gives registry tests a fixture with a private store, helpers to write and read its files
 * directly, and a list of the reports raised meanwhile.
 */
#pragma once
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/TempFolder.h"
#include "platform/registry/Registry.h"
#include "platform/system/ScopedVariable.h"

namespace zeplo::test {

// Points $XDG_CONFIG_HOME (and $HOME) at a fresh folder and makes the registry read its files from
// there; collects what the store reports.
class ConfigHomeTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the reload already sees the temporary
    // folders.
    ConfigHomeTest() {
        Reports().clear();
        SetRegistryReportHook([](const char16_t* message) { Reports().push_back(message); });
        RegistryReload();
    }
    ~ConfigHomeTest() override {
        RegistryReload();
        SetRegistryReportHook(nullptr);
    }

    // Static because the hook's lambda captures nothing; the list outlives a test, so the
    // constructor clears it.
    static std::vector<std::u16string>& Reports() {
        static std::vector<std::u16string> reports;
        return reports;
    }

    std::string StorePath(const char* file = "user.reg") const { return config_.Native("zeplo/") + file; }

    void WriteStore(const std::string& text, const char* file = "user.reg") {
        std::filesystem::create_directories(config_.Native("zeplo"));
        std::ofstream(StorePath(file), std::ios::binary) << text;
    }

    std::string ReadStore(const char* file = "user.reg") const {
        std::ifstream in(StorePath(file), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder home_;
    TempFolder config_;
    // Both variables must stay below the folders, since members are initialised in declaration
    // order and these read the folders' paths.
    ScopedVariable homeVariable_{"HOME", home_.Native().c_str()};
    ScopedVariable configVariable_{"XDG_CONFIG_HOME", config_.Native().c_str()};
};

} // namespace zeplo::test
