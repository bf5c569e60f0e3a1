/*
 * Turns MSG_SIMULATED_CALL messages into the MSG_CALL_EVENT posts a line makes, as long as Open
 * has supplied a queue and Close has not cleared it.
 */
#include "platform/telephony/TelephonyLine.h"

namespace zeplo {

namespace {

class SimulatedLine final : public TelephonyLine {
public:
    uint32_t Open(MessageQueue& queue) override {
        queue_ = &queue;
        return kLineOk;
    }
    void Close() override { queue_ = nullptr; }

    bool HandleMessage(const Message& message) override {
        if (message.message != MSG_SIMULATED_CALL) {
            return false;
        }
        // A closed line hears nothing, as a real one would not during its re-initialisation.
        CallEvent event;
        if (queue_ != nullptr && DecodeCallEvent(message.wParam, message.lParam, &event)) {
            // Built from the decoded event, so a voice flag other than 1 is posted as 0.
            queue_->Post(MSG_CALL_EVENT, static_cast<uint64_t>(event.kind), event.voice ? 1 : 0);
        }
        // The message counts as handled even if the line is closed or its parameters name no
        // event.
        return true;
    }

    const char* Name() const override { return "simulated"; }

private:
    MessageQueue* queue_ = nullptr;
};

} // namespace

std::unique_ptr<TelephonyLine> CreateSimulatedLine() {
    return std::make_unique<SimulatedLine>();
}

} // namespace zeplo
