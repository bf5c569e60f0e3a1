// Feeds arbitrary bytes to the picture loader, at natural size and fitted into a small box (which
// takes JPEG's DCT scaling and the resampler), as a cover or skin file from a folder would.
#include <cstddef>
#include <cstdint>

#include "gfx/Display.h"
#include "gfx/ImageLoader.h"
#include "gfx/Surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zeplo::Display display;
    display.Width = 240;
    display.Height = 320;
    zeplo::Surface surface;
    zeplo::LoadImageMemory(surface, &display, data, size, zeplo::ImageFit::Natural, 0, 0);
    zeplo::LoadImageMemory(surface, &display, data, size, zeplo::ImageFit::FitBox, 37, 23);
    return 0;
}
