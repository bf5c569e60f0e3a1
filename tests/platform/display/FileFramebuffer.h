#pragma once
// A framebuffer laid out in a regular file, standing in for an fbdev device node (which cannot be
// opened here): the fbdev backend maps it exactly as it maps the device.
#include "gfx/Display.h"
#include "platform/display/FbdevDisplay.h"
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace zeplo::test {

class FileFramebuffer {
public:
    // A 16-bit frame buffer of width x height with lines of lineLength bytes (0: packed).
    FileFramebuffer(uint32_t width, uint32_t height, bool rgb555 = false, uint32_t lineLength = 0,
                    uint32_t yOffset = 0) {
        info_.Width = width;
        info_.Height = height;
        info_.YOffset = yOffset;
        info_.BitsPerPixel = 16;
        info_.Red = rgb555 ? FramebufferBitField{10, 5} : FramebufferBitField{11, 5};
        info_.Green = rgb555 ? FramebufferBitField{5, 5} : FramebufferBitField{5, 6};
        info_.Blue = {0, 5};
        info_.LineLength = lineLength != 0 ? lineLength : width * 2;
        info_.MemoryLength = info_.LineLength * (height + yOffset);
        std::string name = (std::filesystem::temp_directory_path() / "zeplo-fb-XXXXXX").string();
        const int fd = mkstemp(name.data());
        path_ = name;
        if (fd >= 0) {
            if (ftruncate(fd, info_.MemoryLength) != 0) {
                path_.clear();
            }
            close(fd);
        }
    }
    ~FileFramebuffer() { unlink(path_.c_str()); }

    FramebufferInfo& Info() { return info_; }
    const std::string& Path() const { return path_; }

    // The whole file as 16-bit words.
    std::vector<uint16_t> Contents() const {
        std::vector<uint16_t> words(info_.MemoryLength / 2);
        const int fd = open(path_.c_str(), O_RDONLY);
        const ssize_t got = pread(fd, words.data(), info_.MemoryLength, 0);
        close(fd);
        if (got != static_cast<ssize_t>(info_.MemoryLength)) {
            words.clear();
        }
        return words;
    }
    uint16_t PixelAt(const std::vector<uint16_t>& contents, uint32_t x, uint32_t y) const {
        return contents[((y + info_.YOffset) * info_.LineLength) / 2 + x];
    }

    // Path 1 only, answered from this file.
    DisplayEnvironment Environment() {
        DisplayEnvironment environment;
        environment.ForcedPath = 1;
        environment.OpenFramebuffer = [this](const std::string& device) {
            return CreateFbdevDisplay(device, std::make_unique<Device>(path_, info_));
        };
        return environment;
    }

private:
    class Device final : public FramebufferDevice {
    public:
        Device(std::string path, FramebufferInfo info) : path_(std::move(path)), info_(info) {}
        int Open(const std::string&) override { return open(path_.c_str(), O_RDWR | O_CLOEXEC); }
        bool QueryInfo(int, FramebufferInfo& info) override {
            info = info_;
            return true;
        }

    private:
        std::string path_;
        FramebufferInfo info_;
    };

    FramebufferInfo info_;
    std::string path_;
};

// A Display of the given size over a file framebuffer, for drawing tests.
struct TestDisplay {
    TestDisplay(int32_t width, int32_t height)
        : Framebuffer(static_cast<uint32_t>(width), static_cast<uint32_t>(height)) {
        Initialised = Screen.Init(nullptr, 1, Framebuffer.Environment());
    }
    uint16_t& Pixel(int32_t x, int32_t y) {
        return reinterpret_cast<uint16_t*>(Screen.BackBuffer)[static_cast<size_t>(y) * Screen.Width + x];
    }
    std::vector<uint16_t> Back() const {
        const uint16_t* p = reinterpret_cast<const uint16_t*>(Screen.BackBuffer);
        return {p, p + static_cast<size_t>(Screen.Width) * Screen.Height};
    }

    FileFramebuffer Framebuffer;
    Display Screen;
    int32_t Initialised = 0;
};

} // namespace zeplo::test
