// The values the remote control puts on the bus: file URIs both ways, UTF-8 for D-Bus strings, and the
// running position between publications.
#include "platform/mpris/MprisValues.h"
#include "platform/mpris/MprisService.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

TEST(MprisValuesTest, UrisOfPathsComeBackAsThePathsWhateverTheirBytes) {
    for (const std::string path :
         {"/music/Album/01 Intro.ogg", "/a/b%c#d?e.mp3", "/caf\xC3\xA9/\xFF\xFE.mp3", "/"}) {
        const std::string uri = FileUriFromPath(path);
        EXPECT_EQ(uri.find_first_of(" #?\xFF"), std::string::npos) << uri;
        std::string back;
        EXPECT_EQ(PathFromUri(uri, back), UriVerdict::File) << uri;
        EXPECT_EQ(back, path);
    }
    EXPECT_EQ(FileUriFromPath("/a b/c.ogg"), "file:///a%20b/c.ogg");
}

TEST(MprisValuesTest, UrisAreJudgedBeforeAnythingIsOpened) {
    struct Case {
        const char* uri;
        UriVerdict verdict;
        const char* path;
    };
    const Case cases[] = {
        {"file:///music/x.ogg", UriVerdict::File, "/music/x.ogg"},
        {"FILE://localhost/music/x%2Eogg", UriVerdict::File, "/music/x.ogg"},
        {"http://radio.example/stream", UriVerdict::Stream, "http://radio.example/stream"},
        {"HTTP://radio.example:8000/a b?x=1", UriVerdict::Stream, "http://radio.example:8000/a b?x=1"},
        {"http:///stream", UriVerdict::Invalid, ""}, // no host
        {"http://:8000/stream", UriVerdict::Invalid, ""},
        {"http:radio.example", UriVerdict::Invalid, ""},
        {"https://radio.example/stream", UriVerdict::Stream, "https://radio.example/stream"},
        {"HTTPS://radio.example/stream", UriVerdict::Stream, "https://radio.example/stream"},
        {"ftp://host/x.mp3", UriVerdict::Unsupported, ""},
        {"music/x.ogg", UriVerdict::Invalid, ""},        // relative, no scheme
        {"/music/x.ogg", UriVerdict::Invalid, ""},       // a bare path is not a URI
        {"dir/a:b.ogg", UriVerdict::Invalid, ""},        // a colon inside a relative path
        {"file:music/x.ogg", UriVerdict::Invalid, ""},   // no authority
        {"file://other/x.ogg", UriVerdict::Invalid, ""}, // another machine
        {"file://", UriVerdict::Invalid, ""},
        {"file:///x%4", UriVerdict::Invalid, ""}, // a cut escape
        {"file:///x%zz", UriVerdict::Invalid, ""},
        {"file:///x%00.ogg", UriVerdict::Invalid, ""}, // a NUL byte cannot be in a path
        {"file:///x.ogg?t=1", UriVerdict::Invalid, ""},
        {"", UriVerdict::Invalid, ""},
    };
    for (const Case& c : cases) {
        std::string path = "unchanged";
        EXPECT_EQ(PathFromUri(c.uri, path), c.verdict) << c.uri;
        EXPECT_EQ(path, c.path) << c.uri;
    }
}

TEST(MprisValuesTest, TextThatIsNotUtf8IsRepairedAndUtf8IsKept) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string bad = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5"},
        {"a\xFF"
         "b",
         "a" + bad + "b"},
        {"\xC3", bad},                               // cut sequence
        {"\xC0\xAF", bad + bad},                     // overlong
        {"\xED\xB2\x80", bad + bad + bad},           // a surrogate, as a lossless file name holds one
        {"\xF4\x90\x80\x80", bad + bad + bad + bad}, // past U+10FFFF
        {std::string("a\0b", 3), "a" + bad + "b"},   // D-Bus strings hold no NUL
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.out);
    }
}

TEST(MprisValuesTest, PositionRunsOnOnlyWhilePlayingAndStaysInsideTheTrack) {
    MprisState state;
    state.PositionUs = 10'000'000;
    state.PositionAtUs = 1'000'000;
    state.Track.LengthUs = 12'000'000;
    state.Playback = MprisPlayback::Paused;
    EXPECT_EQ(MprisPositionNow(state, 2'500'000), 10'000'000);
    state.Playback = MprisPlayback::Playing;
    EXPECT_EQ(MprisPositionNow(state, 2'500'000), 11'500'000);
    EXPECT_EQ(MprisPositionNow(state, 9'000'000), 12'000'000);
    EXPECT_EQ(MprisPositionNow(state, 0), 10'000'000); // a clock read before the reading
}

} // namespace
} // namespace zeplo
