#pragma once
#include "gfx/Surface.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zeplo {

class Display;

// Where a text, a control or a bar was drawn, in pixels of a picture or of the screen. A capture
// reports them, so that a script can check that no text runs into another text or into a control
// where no bar covers them.
enum class BoxKind : uint8_t { Text, Control, Bar };
struct DrawnBox {
    const char* Name = ""; // what it is, a string literal: "row", "header", "row-button", ...
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    BoxKind Kind = BoxKind::Text;

    bool operator==(const DrawnBox& other) const = default;
};

// One band of a list picture being filled: its pixels, the picture row they start at, and the
// boxes of what is drawn into it.
struct ListBand {
    Surface& Pixels;
    int32_t Top;
    std::vector<DrawnBox>& Boxes;

    // Draws a picture at (x, y) of the list picture, colour-keyed, its first rows only when rows is
    // not 0, and notes its box under name.
    void Draw(const Surface& picture, int32_t x, int32_t y, const char* name, BoxKind kind, int32_t rows = 0);
};

// Rows of a list picture that the file-list worker draws.
struct DeferredRows {
    int32_t Count = 0;
    int32_t FirstTop = 0;  // picture row where deferred row 0 starts
    int32_t RowHeight = 0; // pixels; labels are centred against half of it
    int32_t LabelX = 0;
};

// A list picture of any height held as a small cache of rendered bands.
//
// The screens see one tall Surface: picture coordinates, its width and height, drawing the visible
// window at an offset and copying the visible part. Behind that, only the bands near the window exist:
// a band is filled when first needed with the stretched background and the picture's fixed content
// (the painter), and the band farthest from the window is reused when the cache is full. So a list of
// 50 000 files costs a few screens of pixels, not a picture of gigabytes.
//
// Rows may be deferred to the file-list worker: such rows show the background until the worker has
// drawn them, bands nearest the visible window first. The interface thread and the worker meet only
// under the picture's own lock, held for the copy of one band or one label.
class ListPicture {
public:
    // Draws the fixed content that falls in a band.
    using Painter = std::function<void(ListBand& band)>;
    // Renders one deferred row's label; false draws nothing for that row. Runs on the worker.
    using RowRenderer = std::function<bool(int32_t row, Surface& label)>;

    ListPicture() = default;
    ListPicture(const ListPicture&) = delete;
    ListPicture& operator=(const ListPicture&) = delete;

    // Starts a new picture; what the cache held is forgotten (its buffers are kept). The background is
    // stretched without smoothing to width x height, as one tall picture would be; none gives the plain
    // list colour. The worker must be kept out meanwhile (a FileListWorker::Hold).
    // The picture is first shown from picture row windowTop on a screen windowHeight rows high, which
    // sizes the cache.
    void Reset(int32_t width, int32_t height, int32_t windowTop, int32_t windowHeight,
               const Surface* background, Painter painter, DeferredRows deferred = {});
    // Called when bands near the window wait for deferred rows, so the worker can be asked for a pass.
    void SetRowsWanted(std::function<void()> rowsWanted) { rowsWanted_ = std::move(rowsWanted); }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // As Surface::BlitToDisplay: the rectangle (srcX, srcY, width, height) of the picture, 0 sizes for
    // all of it, at (x, y) of the back buffer. Only the rows the screen shows are fetched.
    int32_t BlitToDisplay(Display* display, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                          int32_t srcY, BlitMode mode, uint8_t opacity, int32_t rotation);
    // As Surface::CopyFrom: width x height pixels from (x, y) of the picture into out.
    int32_t CopyTo(Surface& out, int32_t width, int32_t height, int32_t x, int32_t y);
    // The boxes of what is drawn in picture rows [top, top + height) of the bands the picture holds,
    // moved by (dx, dy), each once.
    void DrawnBoxes(int32_t top, int32_t height, int32_t dx, int32_t dy, std::vector<DrawnBox>& out);

    // One worker pass: draws the deferred rows of the bands near the window, nearest first, checking
    // drawAbort after rendering each label. False when aborted.
    bool DrawDeferredRows(const RowRenderer& render, const std::atomic<int32_t>& drawAbort);

    // Rows of one band, and how many bands the cache holds at most.
    static constexpr int32_t BandHeight = 128;
    int32_t Capacity() const { return capacity_; }
    // Bands holding content (for tests and the memory figure).
    int32_t CachedBands();
    // Whether the deferred rows of the band holding picture row y are drawn (for tests).
    bool RowsDrawnAt(int32_t y);

private:
    struct Band {
        Surface Pixels;
        std::vector<DrawnBox> Boxes; // in picture coordinates
        int32_t Top = -1;            // picture row of its first row; -1 unused
        uint64_t Serial = 0;         // changes whenever the band is refilled
        bool RowsDone = true;        // its deferred rows are drawn
    };

    // Returns the band that holds picture row top (a multiple of BandHeight), filling one if needed.
    Band* FetchBand(int32_t top, bool* created);
    void FillBand(Band& band, int32_t top);
    void PaintBackground(Surface& band, int32_t top) const;
    Band* NearestPendingBand();
    bool WantsRows(int32_t top) const;
    void NoteWindow(int32_t top);

    std::mutex mutex_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    Surface background_; // the skin's background stretched to the picture's width
    bool hasBackground_ = false;
    int64_t backgroundStep_ = 0; // picture row to background row, in 8.8 fixed point
    Painter painter_;
    DeferredRows deferred_;
    std::vector<std::unique_ptr<Band>> bands_;
    Surface strip_; // the rows of one blit, gathered from the bands
    int32_t capacity_ = 0;
    uint64_t serial_ = 0;
    int32_t windowTop_ = 0; // the visible window's first picture row
    int32_t windowHeight_ = 0;
    std::function<void()> rowsWanted_;
};

} // namespace zeplo
