#pragma once
#include <memory>

namespace zeplo {

// Call handling: pauses playback during a voice call and resumes it after. Interface thread only.
class Telephony {
public:
    virtual ~Telephony() = default;
    virtual bool Initialize() = 0; // at start; a failure is only logged
    virtual void Shutdown() = 0;
    virtual void Restart() = 0; // shut down and start again, after the line was lost
};

std::unique_ptr<Telephony> CreateTelephony();

} // namespace zeplo
