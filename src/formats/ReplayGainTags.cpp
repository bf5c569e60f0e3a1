#include "formats/ReplayGainTags.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "formats/TagVisitor.h"
#include "input/FileReader.h"

namespace zeplo {

namespace {

// Beyond these a value is a writer's mistake, not a correction.
constexpr double kLargestGainDb = 60.0;
constexpr double kLargestPeak = 100.0;
// EBU R128 gains aim at -23 LUFS, ReplayGain's reference is -18 LUFS.
constexpr double kR128ToReplayGainDb = 5.0;

bool SameKey(std::string_view key, std::string_view name) {
    return key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 32) : a) == b;
           });
}

// "-6.20 dB", "+3 dB", "0.988831": the number at the start, after any blanks and a plus sign.
std::optional<double> NumberOf(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

class GainReader final : public TagVisitor {
public:
    bool WantsText(std::string_view key) override { return Slot(key) != nullptr; }
    void Text(std::string_view key, std::string_view value) override {
        Field* field = Slot(key);
        const std::optional<double> number = NumberOf(value);
        if (field == nullptr || !number) {
            return;
        }
        double v = *number;
        if (field->Q8) {
            v = v / 256.0 + kR128ToReplayGainDb;
        }
        const bool inRange = field->Peak ? v > 0 && v <= kLargestPeak : std::abs(v) <= kLargestGainDb;
        // A REPLAYGAIN_ value stands before an R128_ one of the same kind: they are not both written.
        if (inRange && !(field->Q8 && field->Target->has_value())) {
            *field->Target = v;
        }
    }

    ReplayGainTags Tags;

private:
    struct Field {
        std::string_view Key;
        std::optional<double>* Target;
        bool Peak;
        bool Q8; // an R128 gain in 1/256 dB
    };

    Field* Slot(std::string_view key) {
        for (Field& field : fields_) {
            if (SameKey(key, field.Key)) {
                return &field;
            }
        }
        return nullptr;
    }

    Field fields_[6] = {
        {"REPLAYGAIN_TRACK_GAIN", &Tags.TrackGainDb, false, false},
        {"REPLAYGAIN_TRACK_PEAK", &Tags.TrackPeak, true, false},
        {"REPLAYGAIN_ALBUM_GAIN", &Tags.AlbumGainDb, false, false},
        {"REPLAYGAIN_ALBUM_PEAK", &Tags.AlbumPeak, true, false},
        {"R128_TRACK_GAIN", &Tags.TrackGainDb, false, true},
        {"R128_ALBUM_GAIN", &Tags.AlbumGainDb, false, true},
    };
};

} // namespace

ReplayGainTags ReadReplayGainTags(const std::u16string& path) {
    FileReader file;
    if (path.empty() || !file.Open(path)) {
        return {};
    }
    GainReader reader;
    VisitFileTags(file, reader);
    return reader.Tags;
}

} // namespace zeplo
