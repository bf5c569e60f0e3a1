#include "device/Telephony.h"

namespace zeplo {
namespace {

// No phone line: no call ever pauses the music.
class NullTelephony final : public Telephony {
public:
    bool Initialize() override { return false; }
    void Shutdown() override {}
    void Restart() override {}
};

} // namespace

std::unique_ptr<Telephony> CreateTelephony() {
    return std::make_unique<NullTelephony>();
}

} // namespace zeplo
