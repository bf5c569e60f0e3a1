/*
 * Picks one picture from a file's tags by answering the tag walk's questions: PictureChoice says
 * which types are worth reading, keeps the latest one delivered and ends the walk at a cover.
 */
#include "formats/EmbeddedPicture.h"

#include "formats/TagVisitor.h"
#include "input/FileReader.h"

namespace zeplo {

namespace {

constexpr int32_t kPictureFileIcon = 1;
constexpr int32_t kPictureOtherIcon = 2;

class PictureChoice final : public TagVisitor {
public:
    bool WantsPicture(int32_t type) override {
        if (type == kPictureFileIcon || type == kPictureOtherIcon) {
            return false;
        }
        // A cover is wanted even when another picture is already held, and then replaces it; a
        // picture of another type is wanted only while none is held.
        return IsCover(type) || picture_.empty();
    }
    void Picture(int32_t type, std::vector<uint8_t>&& bytes) override {
        picture_ = std::move(bytes);
        done_ = IsCover(type);
    }
    bool Done() const override { return done_; }

    std::vector<uint8_t> Take() { return std::move(picture_); }

private:
    // An MPEG-4 file's picture has no type: it is its cover.
    static bool IsCover(int32_t type) { return type == kPictureFrontCover || type == kPictureUntyped; }

    std::vector<uint8_t> picture_;
    bool done_ = false;
};

} // namespace

std::vector<uint8_t> ReadEmbeddedPicture(const std::u16string& path) {
    FileReader file;
    if (path.empty() || !file.Open(path)) {
        return {};
    }
    PictureChoice choice;
    VisitFileTags(file, choice);
    return choice.Take();
}

} // namespace zeplo
