#include "device/PhoneStatus.h"

namespace zeplo {
namespace {

// No radio: the status line shows no operator, signal or icons.
class NullPhoneStatus final : public PhoneStatus {
public:
    void UpdateOperator() override {}
    void ReadStatusIcons() override {}
    void UpdateSignalStrength(uint8_t) override {}
    void ReadProfileMode() override {}
    void SetStatusIcon(int32_t, uint8_t) override {}
};

} // namespace

std::unique_ptr<PhoneStatus> CreatePhoneStatus() {
    return std::make_unique<NullPhoneStatus>();
}

} // namespace zeplo
