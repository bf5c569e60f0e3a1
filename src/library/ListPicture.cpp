/*
 * Presents a tall list as one picture while holding only some of it in memory, cut into bands of
 * BandHeight rows. Drawing and copying ask FetchBand for the bands they touch, and it returns a
 * cached band or fills one with background and painter output. Row labels come later through
 * DrawDeferredRows, which can run on another thread beside the drawing. One mutex guards the bands
 * and the layout, and each filling gets a new serial, by which the label pass notices that its
 * band was reused. Reset has to come first, since it sets the size, the painter and the number of
 * bands allowed.
 */
#include "library/ListPicture.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace zeplo {
namespace {

// The list colour of the default skin, for a picture without a background.
constexpr uint16_t kListColour = PackRgb565(0xC8, 0xC8, 0xC8);
// The nearest-neighbour stretch of the Surfaces: 8.8 fixed-point steps.
constexpr int32_t kStepShift = 8;

// Rounds down to a band's first row: if BandHeight were 256, row 600 would give 512. y must not be
// negative, because the division rounds toward zero.
int32_t BandTopOf(int32_t y) {
    return y / ListPicture::BandHeight * ListPicture::BandHeight;
}

} // namespace

// x and y are positions in the whole list, not in the band. A row that begins in the band above
// gets a negative y here, and its lower part lands at this band's top. A rows value of 0 or less
// means the full height of the picture.
void ListBand::Draw(const Surface& picture, int32_t x, int32_t y, const char* name, BoxKind kind,
                    int32_t rows) {
    if (picture.Pixels == nullptr) {
        return;
    }
    const int32_t height = rows > 0 ? std::min(rows, picture.Height) : picture.Height;
    Pixels.DrawSurface(picture, x, y - Top, picture.Width, height, 0, 0, BlitMode::BlendColorKey,
                       OpaqueWeight);
    // Only a picture that overlaps the band's rows leaves a box; one that merely touches the edge
    // does not.
    if (y < Top + Pixels.Height && y + height > Top) {
        Boxes.push_back({name, x, y, picture.Width, height, kind});
    }
}

// Bands are marked unused instead of freed, so their pixel buffers can serve the new list. The
// window height must be known before NoteWindow and the capacity are worked out.
void ListPicture::Reset(int32_t width, int32_t height, int32_t windowTop, int32_t windowHeight,
                        const Surface* background, Painter painter, DeferredRows deferred) {
    std::lock_guard lock(mutex_);
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    painter_ = std::move(painter);
    deferred_ = deferred;
    hasBackground_ = false;
    if (background != nullptr && background->Pixels != nullptr && background->Height > 0 && width_ > 0 &&
        height_ > 0) {
        // Columns are stretched once; rows are picked per picture row with the step of one tall stretch.
        hasBackground_ = background_.Resize(*background, width_, background->Height) != 0;
        backgroundStep_ = (int64_t{background->Height} << kStepShift) / height_;
    }
    windowHeight_ = std::max(windowHeight, BandHeight);
    NoteWindow(windowTop);
    // The window, with one window of margin above and below, and the bands it straddles.
    const int32_t windowBands = (windowHeight_ + BandHeight - 1) / BandHeight + 1;
    // With a window of 800 rows and bands of 256, windowBands is 4 + 1 = 5 and the capacity is 16.
    capacity_ = 3 * windowBands + 1;
    if (static_cast<int32_t>(bands_.size()) > capacity_) {
        bands_.resize(capacity_);
    }
    for (auto& band : bands_) {
        band->Top = -1;
    }
}

int32_t ListPicture::CachedBands() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(
        std::count_if(bands_.begin(), bands_.end(), [](const auto& b) { return b->Top >= 0; }));
}

// Looks only at bands in memory and makes none, so a part of the list that is not cached counts as
// not drawn.
bool ListPicture::RowsDrawnAt(int32_t y) {
    std::lock_guard lock(mutex_);
    const int32_t top = BandTopOf(y);
    for (const auto& band : bands_) {
        if (band->Top == top) {
            return band->RowsDone;
        }
    }
    return false;
}

void ListPicture::PaintBackground(Surface& band, int32_t top) const {
    for (int32_t row = 0; row < band.Height; ++row) {
        uint16_t* out = band.Pixels + static_cast<size_t>(row) * band.Width;
        if (!hasBackground_) {
            std::fill(out, out + band.Width, kListColour);
            continue;
        }
        // For a background 480 high and a list 4800 high the step is 122880 / 4800 = 25, so list
        // row 1000 takes source row 25000 >> 8 = 97. The product is 64 bits wide because a long
        // list would overflow 32.
        const int64_t source = (int64_t{top + row} * backgroundStep_) >> kStepShift;
        const int32_t sourceRow = static_cast<int32_t>(std::min<int64_t>(source, background_.Height - 1));
        const uint16_t* in = background_.Pixels + static_cast<size_t>(sourceRow) * background_.Width;
        std::copy(in, in + band.Width, out);
    }
}

// True when the band overlaps the span of deferred rows. With FirstTop 100 and 10 rows of 50 the
// span is 100 to 600, so a 256-row band at 512 wants rows and one at 768 does not.
bool ListPicture::WantsRows(int32_t top) const {
    if (deferred_.Count <= 0 || deferred_.RowHeight <= 0) {
        return false;
    }
    const int32_t first = deferred_.FirstTop;
    const int32_t last = first + deferred_.Count * deferred_.RowHeight;
    return top < last && top + BandHeight > first;
}

// Runs with the mutex held, and so does the painter. The last band of the list may be shorter than
// BandHeight.
void ListPicture::FillBand(Band& band, int32_t top) {
    const int32_t rows = std::min(BandHeight, height_ - top);
    band.Top = top;
    // The new serial disowns any label pass still working on this band's former contents.
    band.Serial = ++serial_;
    // A band without deferred rows is finished at once and is not handed to the label pass.
    band.RowsDone = !WantsRows(top);
    if (!band.Pixels.SizePixels(width_, rows)) {
        band.Top = -1;
        return;
    }
    band.Pixels.HasAlpha = 0;
    band.Boxes.clear();
    PaintBackground(band.Pixels, top);
    if (painter_) {
        ListBand canvas{band.Pixels, top, band.Boxes};
        painter_(canvas);
    }
}

// The caller must hold the mutex. The pointer stays good only until a later fetch or Reset gives
// the band other contents; growing bands_ does not move a band, as each is allocated on its own.
ListPicture::Band* ListPicture::FetchBand(int32_t top, bool* created) {
    Band* spare = nullptr;
    int32_t spareDistance = -1;
    const int32_t centre = windowTop_ + windowHeight_ / 2;
    for (auto& band : bands_) {
        if (band->Top == top) {
            return band.get();
        }
        // An unused band is taken first, else the one farthest from the window.
        const int32_t distance = band->Top < 0 ? INT32_MAX : std::abs(band->Top + BandHeight / 2 - centre);
        if (distance > spareDistance) {
            spare = band.get();
            spareDistance = distance;
        }
    }
    // Out of memory, a new band is not made and an old one is reused; a band whose rows could not be
    // painted is dropped, and the frame goes without it.
    try {
        // A new band is made only below the capacity and when no unused band is at hand, which a
        // distance of INT32_MAX signals.
        if (static_cast<int32_t>(bands_.size()) < capacity_ && spareDistance != INT32_MAX) {
            spare = bands_.emplace_back(std::make_unique<Band>()).get();
        }
        if (spare == nullptr) {
            return nullptr;
        }
        FillBand(*spare, top);
    } catch (const std::bad_alloc&) {
        if (spare != nullptr) {
            spare->Top = -1;
        }
        return nullptr;
    }
    *created = true;
    // FillBand sets Top to -1 when the pixels cannot be sized, so the comparison catches that
    // failure.
    return spare->Top == top ? spare : nullptr;
}

// The window noted last decides which bands are given up first and which get their labels first.
// An empty picture gives 0.
void ListPicture::NoteWindow(int32_t top) {
    windowTop_ = std::clamp(top, 0, std::max(height_ - 1, 0));
}

int32_t ListPicture::BlitToDisplay(Display* display, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t srcX, int32_t srcY, BlitMode mode, uint8_t opacity,
                                   int32_t rotation) {
    bool wanted = false;
    {
        std::lock_guard lock(mutex_);
        if (Empty() || display == nullptr) {
            return 0;
        }
        // A width or height of 0 stands for that of the whole picture.
        width = width == 0 ? width_ : width;
        height = height == 0 ? height_ : height;
        // Source row srcY lands on screen row y: only the rows between the screen's top and bottom
        // are gathered, into one strip, so that the blit sees them as one picture (the colour key is
        // taken from the first row drawn).
        const int32_t first = std::max({srcY, srcY - y, 0});
        // A list drawn at y -300 with srcY 0 and a window of 800 gathers rows 300 to 1100, and the
        // strip then lands on screen row -300 + 300 = 0.
        const int32_t end = std::min({srcY + height, srcY - y + windowHeight_, height_});
        NoteWindow(std::max(srcY - y, 0));
        // Nothing visible is a success, not a failure.
        if (first >= end) {
            return 1;
        }
        if (!strip_.SizePixels(width_, end - first)) {
            return 0;
        }
        strip_.HasAlpha = 0;
        for (int32_t top = BandTopOf(first); top < end; top += BandHeight) {
            bool created = false;
            const Band* band = FetchBand(top, &created);
            if (band == nullptr) {
                return 0;
            }
            // Bands still lacking labels are shown as they are, and the callback is told once
            // after the loop.
            wanted |= !band->RowsDone;
            const int32_t from = std::max(first, top);
            const int32_t to = std::min(end, top + band->Pixels.Height);
            std::copy(band->Pixels.Pixels + static_cast<size_t>(from - top) * width_,
                      band->Pixels.Pixels + static_cast<size_t>(to - top) * width_,
                      strip_.Pixels + static_cast<size_t>(from - first) * width_);
        }
        strip_.BlitToDisplay(display, x, y + (first - srcY), width, end - first, srcX, 0, mode, opacity,
                             rotation);
    }
    // Called after the lock is released, so a callback that uses this picture does not meet a
    // mutex its own thread holds.
    if (wanted && rowsWanted_) {
        rowsWanted_();
    }
    return 1;
}

int32_t ListPicture::CopyTo(Surface& out, int32_t width, int32_t height, int32_t x, int32_t y) {
    std::lock_guard lock(mutex_);
    if (Empty() || width <= 0 || height <= 0 || !out.SizePixels(width, height)) {
        return 0;
    }
    out.HasAlpha = 0;
    NoteWindow(std::max(y, 0));
    // Outside the picture the copy is black, as Surface::CopyFrom makes it.
    std::fill(out.Pixels, out.Pixels + static_cast<size_t>(width) * height, uint16_t{0});
    // Columns are clipped to the picture. With x at -10, left is 0 and each row is written from
    // column 10 of the copy, leaving the first ten black.
    const int32_t left = std::max(x, 0);
    const int32_t right = std::min(x + width, width_);
    Band* band = nullptr;
    // One band serves consecutive rows until the row passes its end. The left < right test keeps
    // the copy from getting a reversed range when the area lies beside the picture.
    for (int32_t row = std::max(y, 0); row < std::min(y + height, height_) && left < right; ++row) {
        if (band == nullptr || row - band->Top >= band->Pixels.Height) {
            bool created = false;
            band = FetchBand(BandTopOf(row), &created);
            if (band == nullptr) {
                return 0;
            }
        }
        const uint16_t* in = band->Pixels.Pixels + static_cast<size_t>(row - band->Top) * width_;
        std::copy(in + left, in + right, out.Pixels + static_cast<size_t>(row - y) * width + (left - x));
    }
    return 1;
}

void ListPicture::DrawnBoxes(int32_t top, int32_t height, int32_t dx, int32_t dy,
                             std::vector<DrawnBox>& out) {
    std::lock_guard lock(mutex_);
    // Duplicates are looked for only among boxes added by this call, so what the caller already
    // had in out is left alone.
    const size_t first = out.size();
    for (const auto& band : bands_) {
        if (band->Top < 0 || band->Top >= top + height || band->Top + band->Pixels.Height <= top) {
            continue;
        }
        for (DrawnBox box : band->Boxes) {
            if (box.Y >= top + height || box.Y + box.Height <= top) {
                continue;
            }
            box.X += dx;
            box.Y += dy;
            // A row across two bands was drawn in both.
            if (std::find(out.begin() + static_cast<ptrdiff_t>(first), out.end(), box) == out.end()) {
                out.push_back(box);
            }
        }
    }
}

// Called with the mutex held. The range covers at most three window heights, which fits in
// capacity_ bands. It returns at the first pending band, so bands farther away are made only by
// later calls.
ListPicture::Band* ListPicture::NearestPendingBand() {
    // Make sure the window and its margins exist, nearest the window first, then pick the nearest
    // band still waiting for its rows.
    const int32_t from = std::max(windowTop_ - windowHeight_, 0);
    const int32_t to = std::min(windowTop_ + 2 * windowHeight_, height_);
    std::vector<int32_t> tops;
    for (int32_t top = BandTopOf(from); top < to; top += BandHeight) {
        if (WantsRows(top)) {
            tops.push_back(top);
        }
    }
    const int32_t centre = windowTop_ + windowHeight_ / 2;
    // Distances run from the middle of each band to the middle of the window; on a tie the upper
    // band comes first.
    std::stable_sort(tops.begin(), tops.end(), [centre](int32_t a, int32_t b) {
        return std::abs(a + BandHeight / 2 - centre) < std::abs(b + BandHeight / 2 - centre);
    });
    for (int32_t top : tops) {
        bool created = false;
        Band* band = FetchBand(top, &created);
        if (band != nullptr && !band->RowsDone) {
            return band;
        }
    }
    return nullptr;
}

// The mutex is held to choose a band and to draw each finished label, but not while a label is
// rendered, so the list can be shown meanwhile. The nearest pending band is chosen afresh each
// round, so the work follows scrolling. Returns false only when aborted.
bool ListPicture::DrawDeferredRows(const RowRenderer& render, const std::atomic<int32_t>& drawAbort) {
    Surface label;
    for (;;) {
        int32_t top = 0;
        int32_t rows = 0;
        uint64_t serial = 0;
        DeferredRows deferred;
        {
            std::lock_guard lock(mutex_);
            Band* band = NearestPendingBand();
            if (band == nullptr) {
                return true;
            }
            top = band->Top;
            rows = band->Pixels.Height;
            serial = band->Serial;
            // Copied under the lock, because Reset may replace the layout while labels are being
            // rendered.
            deferred = deferred_;
        }
        // With FirstTop 100, rows of 50 and a 256-row band at 256, firstRow is 156 / 50 = 3 and
        // endRow is 461 / 50 = 9. Rows 3 and 8 straddle the band's edges and are drawn in the
        // neighbouring bands too.
        const int32_t firstRow = std::max((top - deferred.FirstTop) / deferred.RowHeight, 0);
        const int32_t endRow = std::min(
            (top + rows - deferred.FirstTop + deferred.RowHeight - 1) / deferred.RowHeight, deferred.Count);
        for (int32_t row = firstRow; row < endRow; ++row) {
            const bool rendered = render(row, label);
            // Checked before drawing, so a label rendered as the abort came is dropped. The band
            // stays pending, and a later pass does it again.
            if (drawAbort.load() != 0) {
                return false;
            }
            // A label that fails leaves its row blank, and the band still counts as done
            // afterwards.
            if (!rendered) {
                continue;
            }
            std::lock_guard lock(mutex_);
            auto found = std::find_if(bands_.begin(), bands_.end(),
                                      [&](const auto& b) { return b->Serial == serial; });
            if (found == bands_.end()) {
                break; // reused for another part of the list meanwhile
            }
            Band* band = found->get();
            const int32_t rowTop = deferred.FirstTop + row * deferred.RowHeight;
            // Centres the label in the upper half of its row: for a row of 60 and a label of 20
            // the offset is (30 - 20) / 2 = 5.
            const int32_t labelY = rowTop + ((deferred.RowHeight >> 1) - label.Height) / 2;
            ListBand canvas{band->Pixels, top, band->Boxes};
            canvas.Draw(label, deferred.LabelX, labelY, "row", BoxKind::Text);
        }
        std::lock_guard lock(mutex_);
        // Searched by serial again, so a band reused in the meantime matches nothing and keeps
        // waiting for its own labels.
        for (auto& band : bands_) {
            if (band->Serial == serial) {
                band->RowsDone = true;
            }
        }
    }
}

} // namespace zeplo
