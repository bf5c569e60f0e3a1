/*
 * A constant table that turns an ID3v1 genre number into its name, the position in the array being
 * the number. MapGenre looks up references such as "(17)" here, and ReadId3v1 looks up the last
 * byte of its tag. Both compare the number with kGenreCount first, because larger numbers have no
 * entry.
 */
#include "formats/GenreNames.h"

namespace zeplo {

// The number beside every fourth name is the index of the first name in that group of four: the
// group marked 16 holds Reggae 16, Rock 17, Techno 18 and Industrial 19, and the last group ends
// with Synthpop at 147. Inserting, removing or reordering names changes what the genre numbers
// stored in files mean. A list shorter than kGenreCount would still compile, but leave null
// pointers at its end that the readers would use as strings.
const char16_t* const GenreNames[kGenreCount] = {
    u"Blues",
    u"Classic Rock",
    u"Country",
    u"Dance", // 0
    u"Disco",
    u"Funk",
    u"Grunge",
    u"Hip-Hop", // 4
    u"Jazz",
    u"Metal",
    u"New Age",
    u"Oldies", // 8
    u"Other",
    u"Pop",
    u"R&B",
    u"Rap", // 12
    u"Reggae",
    u"Rock",
    u"Techno",
    u"Industrial", // 16
    u"Alternative",
    u"Ska",
    u"Death Metal",
    u"Pranks", // 20
    u"Soundtrack",
    u"Euro-Techno",
    u"Ambient",
    u"Trip-Hop", // 24
    u"Vocal",
    u"Jazz+Funk",
    u"Fusion",
    u"Trance", // 28
    u"Classical",
    u"Instrumental",
    u"Acid",
    u"House", // 32
    u"Game",
    u"Sound Clip",
    u"Gospel",
    u"Noise", // 36
    u"AlternRock",
    u"Bass",
    u"Soul",
    u"Punk", // 40
    u"Space",
    u"Meditative",
    u"Instrumental Pop",
    u"Instrumental Rock", // 44
    u"Ethnic",
    u"Gothic",
    u"Darkwave",
    u"Techno-Industrial", // 48
    u"Electronic",
    u"Pop-Folk",
    u"Eurodance",
    u"Dream", // 52
    u"Southern Rock",
    u"Comedy",
    u"Cult",
    u"Gangsta", // 56
    u"Top 40",
    u"Christian Rap",
    u"Pop/Funk",
    u"Jungle", // 60
    u"Native American",
    u"Cabaret",
    u"New Wave",
    u"Psychadelic", // 64
    u"Rave",
    u"Showtunes",
    u"Trailer",
    u"Lo-Fi", // 68
    u"Tribal",
    u"Acid Punk",
    u"Acid Jazz",
    u"Polka", // 72
    u"Retro",
    u"Musical",
    u"Rock & Roll",
    u"Hard Rock", // 76
    u"Folk",
    u"Folk-Rock",
    u"National Folk",
    u"Swing", // 80
    u"Fast Fusion",
    u"Bebob",
    u"Latin",
    u"Revival", // 84
    u"Celtic",
    u"Bluegrass",
    u"Avantgarde",
    u"Gothic Rock", // 88
    u"Progressive Rock",
    u"Psychedelic Rock",
    u"Symphonic Rock",
    u"Slow Rock", // 92
    u"Big Band",
    u"Chorus",
    u"Easy Listening",
    u"Acoustic", // 96
    u"Humour",
    u"Speech",
    u"Chanson",
    u"Opera", // 100
    u"Chamber Music",
    u"Sonata",
    u"Symphony",
    u"Booty Bass", // 104
    u"Primus",
    u"Porn Groove",
    u"Satire",
    u"Slow Jam", // 108
    u"Club",
    u"Tango",
    u"Samba",
    u"Folklore", // 112
    u"Ballad",
    u"Power Ballad",
    u"Rhythmic Soul",
    u"Freestyle", // 116
    u"Duet",
    u"Punk Rock",
    u"Drum Solo",
    u"A capella", // 120
    u"Euro-House",
    u"Dance Hall",
    u"Goa",
    u"Drum & Bass", // 124
    u"Club-House",
    u"Hardcore",
    u"Terror",
    u"Indie", // 128
    u"BritPop",
    u"Negerpunk",
    u"Polsk Punk",
    u"Beat", // 132
    u"Christian Gangsta Rap",
    u"Heavy Metal",
    u"Black Metal",
    u"Crossover", // 136
    u"Contemporary Christian",
    u"Christian Rock",
    u"Merengue",
    u"Salsa", // 140
    u"Thrash Metal",
    u"Anime",
    u"JPop",
    u"Synthpop", // 144
};

} // namespace zeplo
