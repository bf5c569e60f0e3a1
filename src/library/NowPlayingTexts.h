#pragma once
#include "gfx/Surface.h"

#include <cstdint>

namespace zeplo {

// The text pictures of the now-playing screen, white on black, and where the time texts go (pixels).
extern Surface TitleImage;
extern Surface ArtistImage;
extern Surface AlbumImage;
extern Surface ElapsedImage;
extern Surface RemainingImage;
extern Surface TrackCountImage; // "n of m"
extern Surface LiveImage;       // in place of the times while a stream plays
extern int32_t ElapsedX;
extern int32_t RemainingX;
extern int32_t TimeTextY;
extern int32_t TrackCountX;
extern int32_t TrackCountY;
extern int32_t LiveX;
extern int32_t LiveY;

// Title, album and artist from the texts of the last LoadTrackInfo; all cleared when none was read.
void RenderTrackTitles(bool read);
// The elapsed and remaining times from PositionSeconds and DurationSeconds, rendered now (a track's
// start places them by their width).
void RenderTimeTexts();
// The same, only when the seconds differ from those the pictures show. The frame that shows the
// times calls it, so seconds that pass unseen (another screen, the overlay hidden, a dark display)
// render nothing.
void UpdateTimeTexts();
// Places the time texts beside the progress bar, after a track is opened.
void PlaceTimeTexts();
// "n of m" from AlbumTrackIndex and AlbumTrackCount(), centred.
void RenderTrackCount();
// The live mark, centred on the row of the times.
void RenderLiveMark(const std::u16string& text);

} // namespace zeplo
