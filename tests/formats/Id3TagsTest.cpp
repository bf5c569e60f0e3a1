/*
 * Builds ID3v2 tags, ID3v1 blocks and damaged forms of both byte by byte, and checks which fields
 * the tag readers fill from them. Small helpers nest to make the input: text goes into a frame,
 * frames into a tag, and the tag is either parsed in memory or written to a temporary file with
 * audio filler and an ID3v1 block. Many tests preset fields in the TrackInfo first, because a
 * reader may overwrite a field, clear it or leave it alone, and only a preset tells these apart.
 * The file tests also check that the read position is restored and how few bytes are read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "formats/GenreNames.h"
#include "formats/Id3Tags.h"
#include "formats/Utf8.h"
#include "input/ByteSource.h"
#include "input/FileReader.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo {
namespace {

using Bytes = std::vector<uint8_t>;

// Concatenates the parts in order; an empty part adds nothing, which lets callers pass a tag
// without frames.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes Ascii(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
// The encoding byte comes before the text, so even an empty text makes a body of one byte and not
// a frame of size zero, which would end the walk.
Bytes Text(uint8_t encoding, const Bytes& payload) {
    return Join({{encoding}, payload});
}
Bytes Latin(const std::string& text) {
    return Text(0, Ascii(text));
}

// Highest byte first: BigEndian(300, 4) gives 00 00 01 2C. Bits above the requested byte count are
// dropped.
Bytes BigEndian(uint32_t value, int bytes) {
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return out;
}

// Seven bits to a byte, highest first, with the top bit clear: 200 is 1 * 128 + 72 and becomes 00
// 00 01 48. Only 28 bits fit, so a value of 2^28 or more would lose its upper bits.
Bytes Syncsafe(uint32_t value) {
    return {static_cast<uint8_t>(value >> 21 & 0x7F), static_cast<uint8_t>(value >> 14 & 0x7F),
            static_cast<uint8_t>(value >> 7 & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

enum class SizeAs { Native, Plain };

// A frame as its version writes it; SizeAs::Plain writes a 2.4 size the way some writers wrongly do.
Bytes Frame(int version, const std::string& id, const Bytes& body, SizeAs sizeAs = SizeAs::Native) {
    const auto size = static_cast<uint32_t>(body.size());
    // Version 2.2 has a 6-byte frame header: a three-letter id and a three-byte size, with no
    // flags. The caller must pass an id of the right length, as it is written as given.
    if (version < 3) {
        return Join({Ascii(id), BigEndian(size, 3), body});
    }
    // The two forms differ from 128 on: 300 is 00 00 02 2C as syncsafe and 00 00 01 2C as plain.
    // SizeAs has no effect below version 4.
    const Bytes sizeBytes = version == 4 && sizeAs == SizeAs::Native ? Syncsafe(size) : BigEndian(size, 4);
    return Join({Ascii(id), sizeBytes, {0, 0}, body});
}

// The size in the header covers the frames and the padding but not the ten header bytes
// themselves. An extended header has to be passed in as part of frames, with 0x40 in flags.
Bytes Tag(int version, const Bytes& frames, uint8_t flags = 0, uint32_t padding = 0) {
    const auto size = static_cast<uint32_t>(frames.size() + padding);
    return Join(
        {Ascii("ID3"), {static_cast<uint8_t>(version), 0, flags}, Syncsafe(size), frames, Bytes(padding, 0)});
}

// The TrackInfo starts zeroed, so a field that no frame sets reads as empty or 0. Tests that need
// preset fields call ParseId3v2 directly.
TrackInfo Parse(const Bytes& tag, bool* result = nullptr) {
    TrackInfo info{};
    const bool parsed = ParseId3v2(tag, info);
    if (result != nullptr) {
        *result = parsed;
    }
    return info;
}

// Turns a field into a string so that EXPECT_EQ compares the characters up to the terminator and
// not two addresses.
std::u16string Str(const char16_t* text) {
    return text;
}

TEST(Id3v2, HeaderDecidesWhetherATagIsThere) {
    const Bytes frames = Frame(3, "TIT2", Latin("x"));
    const struct {
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {Tag(3, frames), true},
        {Tag(4, frames), true},
        {Tag(2, Frame(2, "TT2", Latin("x"))), true},
        {Tag(5, frames), false},
        {Join({Ascii("ID2"), Bytes(20, 0)}), false},
        {Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0}, false}, // below 10 bytes
        {Join({Tag(3, {}), Bytes(9, 0)}), false},        // 2.3 needs room for one frame header
        {Join({Tag(2, {}), Bytes(6, 0)}), true},         // 2.2 frame headers are 6 bytes
        {Tag(3, Frame(3, "APIC", Bytes(40, 1))), true},  // none of the frames used: still a tag
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so the check can pass only with the value
        // that Parse stores.
        bool result = !c.accepted;
        Parse(c.bytes, &result);
        EXPECT_EQ(result, c.accepted) << ::testing::PrintToString(c.bytes);
    }
}

TEST(Id3v2, EveryVersionFillsTheSevenFields) {
    // The last frame has a four-letter id in a 2.2 tag. Read by the 2.2 layout its id is TIT and
    // its size 32 00 00, far more than the tag holds, so the title set earlier must stay.
    const Bytes v22 = Tag(2, Join({Frame(2, "TT2", Latin("Title")), Frame(2, "TP1", Latin("Artist")),
                                   Frame(2, "TAL", Latin("Album")), Frame(2, "TCO", Latin("(17)")),
                                   Frame(2, "TRK", Latin("3/12")), Frame(2, "TYE", Latin("1999")),
                                   Frame(2, "TIT2", Latin("not a 2.2 frame"))}));
    const Bytes v23 = Tag(3, Join({Frame(3, "TIT2", Latin("Title")), Frame(3, "TPE1", Latin("Artist")),
                                   Frame(3, "TALB", Latin("Album")), Frame(3, "TCON", Latin("(17)")),
                                   Frame(3, "TRCK", Latin("3/12")), Frame(3, "TYER", Latin("1999"))}));
    // The 2.4 year comes from TDRC, which holds a whole date; only the leading 1999 counts, just
    // as "3/12" gives track 3.
    const Bytes v24 = Tag(4, Join({Frame(4, "TIT2", Latin("Title")), Frame(4, "TPE1", Latin("Artist")),
                                   Frame(4, "TALB", Latin("Album")), Frame(4, "TCON", Latin("Rock")),
                                   Frame(4, "TRCK", Latin("3")), Frame(4, "TDRC", Latin("1999-05-01"))}));
    for (const Bytes& tag : {v22, v23, v24}) {
        const TrackInfo info = Parse(tag);
        EXPECT_EQ(Str(info.Title), u"Title");
        EXPECT_EQ(Str(info.Artist), u"Artist");
        EXPECT_EQ(Str(info.Album), u"Album");
        EXPECT_EQ(Str(info.Genre), u"Rock");
        EXPECT_EQ(info.TrackNumber, 3);
        EXPECT_EQ(info.Year, 1999);
        EXPECT_EQ(Str(info.Comment), u"");
    }
}

TEST(Id3v2, LaterFramesOverwriteAndNumbersAreSetEvenToZero) {
    TrackInfo info{};
    // Presets that must not survive: "unknown" and the empty text have no digits, yet both fields
    // are written, as 0.
    info.Year = 1980;
    info.TrackNumber = 4;
    const Bytes tag = Tag(3, Join({Frame(3, "TIT2", Latin("first")), Frame(3, "TIT2", Latin("second")),
                                   Frame(3, "TYER", Latin("unknown")), Frame(3, "TRCK", Latin(""))}));
    ASSERT_TRUE(ParseId3v2(tag, info));
    EXPECT_EQ(Str(info.Title), u"second");
    EXPECT_EQ(info.Year, 0);
    EXPECT_EQ(info.TrackNumber, 0);
}

TEST(Id3v2, TextEncodings) {
    const struct {
        Bytes text;
        std::u16string expected;
    } cases[] = {
        {Text(0, {'C', 'a', 'f', 0xE9, ' ', 0x80}), u"Caf\u00E9 \u20AC"}, // Windows-1252
        {Text(1, {0xFF, 0xFE, 'H', 0, 0xAC, 0x20}), u"H\u20AC"},
        {Text(1, {0xFE, 0xFF, 0, 'H', 0x20, 0xAC}), u"H\u20AC"},
        {Text(2, {0, 'H', 0x20, 0xAC}), u"H\u20AC"},
        {Text(1, {0xFF, 0xFE, 'H', 0, 'i', 0, '!'}), u"Hi"}, // a broken last character is dropped
        {Text(3, {'C', 'a', 'f', 0xC3, 0xA9}), u"Caf\u00E9"},
        {Text(3, {'A', 0xF0, 0x9F, 0x98, 0x80, 'B'}), u"A\U0001F600B"},
        {Text(1, {'H', 0, 'i', 0}), u"unchanged"}, // UTF-16 without a byte order mark
        {Text(4, Ascii("Hi")), u"unchanged"},
    };
    for (const auto& c : cases) {
        TrackInfo info{};
        // Ten characters are the nine letters and the terminator. The preset shows that a text
        // with an unusable encoding leaves the field as it was, while the tag as a whole is still
        // accepted.
        std::char_traits<char16_t>::copy(info.Title, u"unchanged", 10);
        const Bytes tag = Tag(3, Frame(3, "TIT2", c.text));
        Parse(tag);
        ASSERT_TRUE(ParseId3v2(tag, info));
        EXPECT_EQ(Str(info.Title), c.expected) << ::testing::PrintToString(c.text);
    }
}

TEST(Id3v2, LongTextsAreCutToTheField) {
    const std::string latin(300, 'a');
    // The encoding byte 1 followed by a little-endian byte order mark; the loop then adds 300
    // characters of two bytes each.
    Bytes utf16 = {1, 0xFF, 0xFE};
    for (int i = 0; i < 300; ++i) {
        utf16.insert(utf16.end(), {'b', 0});
    }
    for (const Bytes& text : {Latin(latin), utf16, Text(3, Ascii(latin))}) {
        const TrackInfo info = Parse(Tag(3, Frame(3, "TIT2", text)));
        const std::u16string title = info.Title;
        // All three encodings must be cut at the same point: 300 characters go in and 254 come
        // out, counted after decoding and not in bytes.
        EXPECT_EQ(title.size(), 254u);
    }
}

TEST(Id3v2, GenreReferences) {
    const struct {
        std::string text;
        std::u16string genre;
    } cases[] = {{"(17)Rock", u"Rock"}, {"(17)", u"Rock"},  {"Rock", u"Rock"}, {"(RX)", u"Blues"},
                 {"()", u"Blues"},      {"(148)", u"(148"}, {"17", u"17"},     {"(147)", u"Synthpop"},
                 {"(-1)", u"(-1"},      {"(12", u"(12"}};
    // A closed bracket is read as a genre number, and whatever follows it is ignored. Without
    // digits the number is 0, so "()" and "(RX)" give Blues. A number outside 0 to 147 keeps the
    // text up to the closing bracket, so "(148)" becomes "(148". Without brackets, or without the
    // closing one, the text is kept as it is.
    for (const auto& c : cases) {
        EXPECT_EQ(Str(Parse(Tag(4, Frame(4, "TCON", Latin(c.text)))).Genre), c.genre) << c.text;
    }
}

TEST(Id3v2, FrameSizesPerVersion) {
    // In plain form this size is 00 00 01 2C, which a syncsafe reading takes for 172. That would
    // land among the 0xFF bytes of the picture, and the title after it would be lost.
    const Bytes picture = Text(0, Bytes(299, 0xFF)); // 300 bytes
    const Bytes title = Latin("Title");
    // The opposite trap: the syncsafe size 00 00 01 48 is also a possible plain number, 328, so
    // the size bytes alone do not tell which form was used.
    const Bytes twoHundred = Text(0, Bytes(199, 'x'));
    const struct {
        const char* what;
        Bytes tag;
    } cases[] = {
        {"2.4 picture first, syncsafe sizes",
         Tag(4, Join({Frame(4, "APIC", picture), Frame(4, "TIT2", title)}))},
        {"2.4 picture first, plain sizes",
         Tag(4, Join({Frame(4, "APIC", picture, SizeAs::Plain), Frame(4, "TIT2", title, SizeAs::Plain)}), 0,
             64)},
        {"2.4 200-byte frame, syncsafe 00 00 01 48",
         Tag(4, Join({Frame(4, "COMM", twoHundred), Frame(4, "TIT2", title)}))},
        {"2.3 sizes stay plain", Tag(3, Join({Frame(3, "APIC", picture), Frame(3, "TIT2", title)}))},
        {"2.2 sizes", Tag(2, Join({Frame(2, "PIC", picture), Frame(2, "TT2", title)}))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(Parse(c.tag).Title), u"Title") << c.what;
    }
    // A plain size on the last frame lands on the end of the tag.
    const TrackInfo last =
        Parse(Tag(4, Join({Frame(4, "TPE1", Latin("A")), Frame(4, "TIT2", twoHundred, SizeAs::Plain)})));
    // The plain size is 00 00 00 C8. Cut to seven bits per byte it would be 72, leaving only 71
    // characters of the title after the encoding byte.
    EXPECT_EQ(Str(last.Title), std::u16string(199, u'x'));
}

TEST(Id3v2, ExtendedHeaderIsSkipped) {
    const Bytes title = Frame(4, "TIT2", Latin("Title"));
    // 2.3: a 4-byte size of what follows it (6 bytes: flags and padding size), then those bytes.
    const Bytes v23 = Tag(3, Join({BigEndian(6, 4), Bytes(6, 0), Frame(3, "TIT2", Latin("Title"))}), 0x40);
    // 2.4: a syncsafe size that counts itself (6 bytes: size, one flag byte count, one flag byte).
    const Bytes v24 = Tag(4, Join({Syncsafe(6), {1, 0}, title}), 0x40);
    // A 2.4 extended header with a CRC: 12 bytes in all.
    const Bytes v24Crc = Tag(4, Join({Syncsafe(12), {1, 0x20, 5}, Syncsafe(0x1234), {0}, title}), 0x40);
    // The 12 bytes of the CRC form are 4 for the size, 3 for the flag bytes and the CRC length,
    // and 5 for the CRC. The title is the only frame, so a walk that starts at a wrong offset
    // finds nothing.
    for (const Bytes& tag : {v23, v24, v24Crc}) {
        EXPECT_EQ(Str(Parse(tag).Title), u"Title");
    }
    // An extended header larger than the tag leaves nothing to walk.
    bool result = false;
    // The extended header claims 1000 bytes where only 16 follow the tag header. The tag is still
    // recognised, so the result is true although no field is set.
    const TrackInfo info =
        Parse(Tag(3, Join({BigEndian(1000, 4), Frame(3, "TIT2", Latin("x"))}), 0x40), &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(Str(info.Title), u"");
}

TEST(Id3v2, MalformedFramesEndTheWalkButKeepWhatWasSet) {
    const Bytes title = Frame(3, "TIT2", Latin("Title"));
    const Bytes artist = Frame(3, "TPE1", Latin("Artist"));
    // The six zeros are the four size bytes and the two flag bytes; the album text after them must
    // not be taken for a frame.
    const Bytes zeroSize = Join({Ascii("TALB"), Bytes(6, 0), Latin("Album")});
    const Bytes tooLong = Join({Ascii("TALB"), BigEndian(5000, 4), {0, 0}, Latin("Album")});
    for (const Bytes& bad : {zeroSize, tooLong}) {
        // The artist is a valid frame behind the bad one, so an empty Artist shows that the walk
        // stopped there and did not search for the next frame.
        const TrackInfo info = Parse(Tag(3, Join({title, bad, artist})));
        EXPECT_EQ(Str(info.Title), u"Title");
        EXPECT_EQ(Str(info.Album), u"");
        EXPECT_EQ(Str(info.Artist), u"");
    }
    // A chunk of a stream holds only the start of its tag: parsed as far as it reaches.
    const Bytes tag =
        Tag(3, Join({title, artist, Frame(3, "APIC", Bytes(5000, 1)), Frame(3, "TALB", Latin("A"))}));
    bool result = false;
    TrackInfo info{};
    // The tag header takes 10 bytes, the title frame 16 and the artist frame 17, so both end at
    // byte 43. The picture frame starts there and runs past the 100 bytes given, which ends the
    // walk without making the call fail.
    result = ParseId3v2({tag.data(), 100}, info);
    EXPECT_TRUE(result);
    EXPECT_EQ(Str(info.Title), u"Title");
    EXPECT_EQ(Str(info.Artist), u"Artist");
}

TEST(Utf8ToWide, DecodesAndStopsWhereTheTextOrTheCapacityEnds) {
    const struct {
        const char* source;
        int32_t capacity;
        std::u16string expected;
    } cases[] = {
        {"plain", 255, u"plain"},
        {"\xC3\xA9\xE2\x82\xAC", 255, u"\u00E9\u20AC"},
        {"a\xF0\x9F\x98\x80z", 255, u"a\U0001F600z"},
        {"\xF0\xA0\x80\x80", 255, u"\U00020000"}, // a rare CJK character
        {"ab\x80z", 255, u"ab"},                  // a stray continuation byte ends the text
        {"ab\xE2\x82", 255, u"ab"},               // so does a sequence cut short
        {"abcdef", 4, u"abc"},
        {"a\xF0\x9F\x98\x80", 3, u"a"}, // the pair does not fit beside the terminator
        {"a\xF0\x9F\x98\x80", 4, u"a\U0001F600"},
        {"", 255, u""},
    };
    for (const auto& c : cases) {
        char16_t destination[300];
        // Filled with '#' so that no leftover zero can end the text: the comparison holds only if
        // Utf8ToWide writes the terminator itself. The capacity includes that terminator, so 'a'
        // and a surrogate pair need 1 + 2 + 1 = 4.
        std::fill(std::begin(destination), std::end(destination), u'#');
        Utf8ToWide(c.source, destination, c.capacity);
        EXPECT_EQ(Str(destination), c.expected) << c.source;
    }
}

TEST(GenreNames, FollowThePublishedList) {
    const struct {
        int index;
        std::u16string name;
    } cases[] = {{0, u"Blues"}, {17, u"Rock"},  {67, u"Psychadelic"}, {79, u"Hard Rock"},
                 {80, u"Folk"}, {85, u"Bebob"}, {125, u"Dance Hall"}, {147, u"Synthpop"}};
    // The spellings "Psychadelic" and "Bebob" are compared as they stand, so correcting them in
    // the table makes this test fail.
    for (const auto& c : cases) {
        EXPECT_EQ(Str(GenreNames[c.index]), c.name);
    }
}

// GoogleTest makes a new fixture object for each test, so each one has its own folder and counts
// its files from 0.
class Id3Files : public ::testing::Test {
protected:
    std::u16string Write(const Bytes& bytes) {
        const std::string path = folder_ + "/" + std::to_string(count_++) + ".mp3";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a test opens the returned path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return WidePath(path);
    }

    // Pads a short text and cuts a long one, so that the field has exactly the given size.
    static Bytes Field(const Bytes& text, size_t size, uint8_t pad) {
        Bytes field = text;
        field.resize(size, pad);
        return field;
    }

    // The block has to be 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, so commentAndTrack must be
    // exactly 30 bytes long. The pad applies to the title only; the artist is padded with spaces
    // and the album with zeros, so each block mixes both kinds.
    static Bytes V1(const std::string& title, uint8_t pad, const Bytes& commentAndTrack, uint8_t genre) {
        return Join({Ascii("TAG"),
                     Field(Ascii(title), 30, pad),
                     Field(Ascii("Artist"), 30, ' '),
                     Field(Ascii("Album"), 30, 0),
                     Ascii("2004"),
                     commentAndTrack,
                     {genre}});
    }

    // Must be declared before folder_, which is initialised from it.
    test::TempFolder temp_;
    const std::string folder_ = temp_.Native();
    int count_ = 0;
};

TEST_F(Id3Files, Id3v1Fields) {
    const Bytes audio(500, 0x11);
    // The zero in the 29th byte of the comment marks the 30th as a track number, here 7. The
    // comment below fills all 30 bytes, so it has no such mark and no track.
    const Bytes withTrack = Join({Field(Ascii("Note"), 28, 0), {0, 7}});
    const Bytes withoutTrack = Field(Ascii("A comment of all thirty bytes!"), 30, ' ');
    struct Case {
        Bytes tag;
        std::u16string title;
        std::u16string comment;
        int32_t track;
        std::u16string genre;
    };
    const Case cases[] = {
        {V1("Song", ' ', withTrack, 17), u"Song", u"Note", 7, u"Rock"},
        {V1("Song", 0, withoutTrack, 255), u"Song", u"A comment of all thirty bytes!", -1, u""},
        {V1("Song  ", 0, withTrack, 0), u"Song  ", u"Note", 7, u"Blues"}, // spaces before the zeros stay
        {V1("", ' ', withTrack, 147), u"", u"Note", 7, u"Synthpop"},
        {V1("Caf\xE9", ' ', withTrack, 148), u"Caf\u00E9", u"Note", 7, u""},
    };
    for (const Case& c : cases) {
        FileReader file;
        ASSERT_TRUE(file.Open(Write(Join({audio, c.tag}))));
        ASSERT_EQ(file.Seek(123, SeekOrigin::Begin), 123u);
        TrackInfo info{};
        // The two presets expect opposite results: a block without a track leaves -1 in place,
        // while a genre number with no name, 148 or 255, clears "stale" to an empty text.
        info.TrackNumber = -1;
        std::char_traits<char16_t>::copy(info.Genre, u"stale", 6);
        ASSERT_TRUE(ReadId3v1(file, info));
        // The block is read from the end of the file, so the reader has to go back to where the
        // caller was.
        EXPECT_EQ(file.Seek(0, SeekOrigin::Current), 123u);
        EXPECT_EQ(Str(info.Title), c.title);
        EXPECT_EQ(Str(info.Artist), u"Artist");
        EXPECT_EQ(Str(info.Album), u"Album");
        EXPECT_EQ(Str(info.Comment), c.comment);
        EXPECT_EQ(info.Year, 2004);
        EXPECT_EQ(info.TrackNumber, c.track);
        EXPECT_EQ(Str(info.Genre), c.genre);
    }
}

TEST_F(Id3Files, Id3v1MissingOrTooShort) {
    // In turn: long enough but without "TAG", shorter than a block, and "TAG" with only 103 bytes
    // in all.
    for (const Bytes& bytes : {Bytes(500, 0), Bytes(100, 'T'), Join({Ascii("TAG"), Bytes(100, 'x')})}) {
        FileReader file;
        ASSERT_TRUE(file.Open(Write(bytes)));
        TrackInfo info{};
        EXPECT_FALSE(ReadId3v1(file, info));
        EXPECT_EQ(Str(info.Title), u"");
    }
}

TEST_F(Id3Files, ReadTagsTakesEachFieldFromId3v2ElseFromId3v1) {
    const Bytes audio(400, 0x22);
    const Bytes v1 = V1("Old title", ' ', Join({Field(Ascii("c"), 28, 0), {0, 9}}), 17);
    // A valid tag with nothing to show: one private frame and 30 bytes of padding. The fields must
    // then come from the ID3v1 block.
    const Bytes emptyV2 = Tag(3, Frame(3, "PRIV", Bytes(20, 1)), 0, 30);
    const Bytes v2 = Tag(3, Frame(3, "TIT2", Latin("New title")));
    Bytes lying = v2;
    // Byte 6 is the highest of the four size bytes, after "ID3", two version bytes and the flags.
    // 0x7F there stands for 127 * 2^21 bytes. The title frame itself is intact, but the whole tag
    // is passed over and the old title is used.
    lying[6] = 0x7F; // claims about 266 MB in a file of a few hundred bytes
    const struct {
        Bytes file;
        bool result;
        std::u16string title;
        std::u16string genre; // ID3v1 only: genre 17
        int32_t track;        // ID3v1 only: 9
    } cases[] = {
        {Join({v2, audio, v1}), true, u"New title", u"Rock", 9},
        {Join({emptyV2, audio, v1}), true, u"Old title", u"Rock", 9}, // no text frames: all from v1
        {Join({lying, audio, v1}), true, u"Old title", u"Rock", 9},
        {Join({audio, v1}), true, u"Old title", u"Rock", 9},
        {Join({v2, audio}), true, u"New title", u"", 0},
        {Bytes(v2.begin(), v2.end() - 3), false, u"", u"", 0}, // cut inside the tag, no ID3v1
        {audio, false, u"", u"", 0},
        {{}, false, u"", u"", 0},
    };
    for (const auto& c : cases) {
        TrackInfo info{};
        EXPECT_EQ(ReadTags(Write(c.file), info), c.result);
        EXPECT_EQ(Str(info.Title), c.title);
        EXPECT_EQ(Str(info.Genre), c.genre);
        EXPECT_EQ(info.TrackNumber, c.track);
    }
    TrackInfo info{};
    EXPECT_FALSE(ReadTags(WidePath(folder_ + "/missing.mp3"), info));
}

TEST_F(Id3Files, ReadId3v2RestoresThePosition) {
    FileReader file;
    ASSERT_TRUE(file.Open(Write(Join({Tag(4, Frame(4, "TIT2", Latin("T"))), Bytes(300, 0)}))));
    // The tag lies at the start of the file while the caller is at 200, inside the zeros after it;
    // the reader must find the tag and return.
    ASSERT_EQ(file.Seek(200, SeekOrigin::Begin), 200u);
    TrackInfo info{};
    EXPECT_TRUE(ReadId3v2(file, info));
    EXPECT_EQ(Str(info.Title), u"T");
    EXPECT_EQ(file.Seek(0, SeekOrigin::Current), 200u);
}

// Counts the bytes a reader takes from the file it wraps.
class CountingSource final : public ByteSource {
public:
    // Keeps only a reference, so the file must outlive this object.
    explicit CountingSource(FileReader& file) : file_(file) {}
    bool Read(void* buffer, uint32_t count, uint32_t* bytesRead) override {
        const bool ok = file_.Read(buffer, count, bytesRead);
        // Counts what was really read, not what was asked for, and needs bytesRead to be non-null.
        // Seek adds nothing, so data that is skipped by seeking does not show in the total.
        BytesRead += *bytesRead;
        return ok;
    }
    uint64_t Seek(int64_t distance, SeekOrigin origin) override { return file_.Seek(distance, origin); }
    uint64_t GetSize() const override { return file_.GetSize(); }
    CountedLock& SequenceLock() override { return file_.SequenceLock(); }

    uint64_t BytesRead = 0;

private:
    FileReader& file_;
};

TEST_F(Id3Files, PicturesAndUnkeptFramesArePassedOverUnread) {
    // A megabyte of cover between the texts, in each version's frame form.
    for (const auto& [version, picture, other, title, artist] :
         {std::tuple{2, "PIC", "ZZZ", "TT2", "TP1"}, std::tuple{3, "APIC", "PRIV", "TIT2", "TPE1"},
          std::tuple{4, "APIC", "PRIV", "TIT2", "TPE1"}}) {
        // The artist comes after the picture and the unkept frame, so it is found only if both of
        // their sizes are followed correctly.
        const Bytes frames =
            Join({Frame(version, title, Latin("Covered")), Frame(version, picture, Bytes(1 << 20, 0x5A)),
                  Frame(version, other, Bytes(5000, 1)), Frame(version, artist, Latin("Painter"))});
        FileReader file;
        ASSERT_TRUE(file.Open(Write(Join({Tag(version, frames), Bytes(300, 0)}))));
        CountingSource source(file);
        TrackInfo info{};
        EXPECT_TRUE(ReadId3v2(source, info)) << version;
        EXPECT_EQ(Str(info.Title), u"Covered") << version;
        EXPECT_EQ(Str(info.Artist), u"Painter") << version;
        // The tag header, four frame headers and two 8-byte texts come to 66 bytes, or 50 in
        // version 2.2. The limit leaves room for small extra reads but not for a picture or the
        // 5000-byte frame.
        EXPECT_LT(source.BytesRead, 200u) << version;
    }
}

TEST(Id3Fixture, TaggedFixtureReadsBothTags) {
    const std::u16string path = WidePath(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/tagged.mp3");
    TrackInfo v2{};
    ASSERT_TRUE(ReadTags(path, v2));
    EXPECT_EQ(Str(v2.Title), u"Fixture Title");
    EXPECT_EQ(Str(v2.Artist), u"Fixture Artist");
    EXPECT_EQ(Str(v2.Album), u"Fixture Album");
    EXPECT_EQ(Str(v2.Genre), u"Rock");
    EXPECT_EQ(v2.Year, 2004);
    EXPECT_EQ(v2.TrackNumber, 7);

    // Reads the ID3v1 block directly, since ReadTags would prefer the ID3v2 fields and hide a
    // mistake in this one.
    FileReader file;
    ASSERT_TRUE(file.Open(path));
    TrackInfo v1{};
    ASSERT_TRUE(ReadId3v1(file, v1));
    EXPECT_EQ(Str(v1.Title), u"Fixture Title");
    EXPECT_EQ(Str(v1.Comment), u"Fixture Comment");
    EXPECT_EQ(Str(v1.Genre), u"Rock");
    EXPECT_EQ(v1.TrackNumber, 7);
    EXPECT_EQ(v1.Year, 2004);
}

} // namespace
} // namespace zeplo
