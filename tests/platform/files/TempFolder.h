/*
 * Gives a test a private folder and builds paths inside it, as native bytes or as UTF-16.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zeplo::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zeplo-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Native() const { return path_; }
    std::u16string Wide() const { return std::u16string(path_.begin(), path_.end()); }
    std::string Native(const std::string& name) const { return path_ + "/" + name; }
    std::u16string Wide(const std::u16string& name) const { return Wide() + u"/" + name; }

private:
    std::string path_;
};

} // namespace zeplo::test
