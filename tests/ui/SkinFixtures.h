#pragma once
#include "gfx/Display.h"
#include "gfx/ImageLoader.h"
#include "gfx/Surface.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/Metrics.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"
#include "support/ProgramRecords.h"

#include <filesystem>
#include <string>

namespace zeplo::test {

// Writes a width x height PNG of one colour, making its folder.
inline bool WriteSolidPng(const std::string& path, int32_t width, int32_t height, uint16_t color = 0x7BEF) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Surface picture;
    if (!picture.SizePixels(width, height)) {
        return false;
    }
    std::fill(picture.Pixels, picture.Pixels + width * height, color);
    return SaveSurfacePng(picture, WidePath(path));
}

// The metrics start-up computes for a display of width x height pixels, unrotated, with the display
// record the text renderer measures boxes on.
inline void SetScreen(Display& display, int32_t width, int32_t height) {
    ResetProgramRecords();
    SetScreenSize(ScreenMetrics, width, height, 0);
    ScreenMetrics.FrameWidth = width;
    ScreenMetrics.FrameHeight = height;
    ComputeMetrics(ScreenMetrics, LayoutMetrics);
    display.Width = width;
    display.Height = height;
    MainDisplay = &display;
}

// The default skin and interface texts of the source tree, at the metrics set.
inline void LoadSourceSkin() {
    const std::u16string skin = WidePath(std::string(ZEPLO_SOURCE_DIR) + "/skin");
    LoadSkin(skin);
    LoadUiStrings(skin);
}

} // namespace zeplo::test
