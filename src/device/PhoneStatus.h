#pragma once
#include <cstdint>
#include <memory>

namespace zeplo {

// The status line's operator name, signal strength, sound profile and status icons, read at start
// and updated by the messages other programs post. Interface thread only.
class PhoneStatus {
public:
    virtual ~PhoneStatus() = default;
    virtual void UpdateOperator() = 0; // at start and whenever the operator changed
    virtual void ReadStatusIcons() = 0;
    virtual void UpdateSignalStrength(uint8_t level) = 0;
    virtual void ReadProfileMode() = 0;
    virtual void SetStatusIcon(int32_t slot, uint8_t icon) = 0;
};

std::unique_ptr<PhoneStatus> CreatePhoneStatus();

} // namespace zeplo
