/*
 * Follows the kernel's radio switches and tells whether Bluetooth and Wi-Fi are on. Start reads
 * the waiting events on the caller's thread, then hands the descriptor to a listening thread that
 * polls for more. Events update a map of radios, guarded by the mutex because Read may come from
 * any thread. An eventfd wakes the listener so that Stop can join it.
 */
#include "platform/phonestatus/PhoneStatusSource.h"

#include <fcntl.h>
#include <linux/rfkill.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace zeplo {

namespace {

// The first, fixed part of every event. Asking the kernel for exactly this much keeps newer kernels
// from handing out their longer record, and a file of recorded events is read the same way.
constexpr size_t kRecordSize = RFKILL_EVENT_SIZE_V1;

class RfkillStatus final : public PhoneStatusSource {
public:
    explicit RfkillStatus(std::string device) : device_(std::move(device)) {}
    ~RfkillStatus() override { Stop(); }
    RfkillStatus(const RfkillStatus&) = delete;
    RfkillStatus& operator=(const RfkillStatus&) = delete;

    bool Start(Callback changed) override {
        // Ends an earlier run first, so its thread no longer uses the descriptors, the partial
        // record or the callback that are set anew below.
        Stop();
        {
            std::lock_guard lock(mutex_);
            radios_.clear();
        }
        pendingBytes_ = 0;
        fd_ = open(device_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            return false;
        }
        // The device reports every radio it has when opened; those first events are the start state.
        const bool more = ReadRecords();
        // The data has ended, so no thread is needed and the values read so far stand.
        if (!more) {
            return true;
        }
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        if (stopFd_ < 0) {
            return true;
        }
        // Set before the thread starts, which is what lets the listener read it without a lock.
        changed_ = std::move(changed);
        thread_ = std::thread([this] { Listen(); });
        return true;
    }

    // Safe to repeat, since closed descriptors become -1. It must not be called from the callback,
    // where the thread would be joining itself.
    void Stop() override {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            (void)!write(stopFd_, &one, sizeof one);
            // The join comes before the closing, as the listener still uses both descriptors until
            // it returns.
            thread_.join();
        }
        for (int* fd : {&fd_, &stopFd_}) {
            if (*fd >= 0) {
                close(*fd);
            }
            *fd = -1;
        }
    }

    void Read(PhoneStatusValues& values) const override {
        std::lock_guard lock(mutex_);
        values.bluetoothOn = AnyUnblocked(RFKILL_TYPE_BLUETOOTH);
        values.wifiOn = AnyUnblocked(RFKILL_TYPE_WLAN);
    }

private:
    struct Radio {
        uint8_t type = 0;
        bool blocked = false;
    };

    // The caller holds mutex_. One free radio is enough: with two Wi-Fi radios and one blocked,
    // Wi-Fi is on.
    bool AnyUnblocked(uint8_t type) const {
        for (const auto& [index, radio] : radios_) {
            if (radio.type == type && !radio.blocked) {
                return true;
            }
        }
        return false;
    }

    void Apply(const rfkill_event& event) {
        std::lock_guard lock(mutex_);
        if (event.op == RFKILL_OP_DEL) {
            radios_.erase(event.idx);
        } else if (event.op == RFKILL_OP_ADD || event.op == RFKILL_OP_CHANGE) {
            // Either a soft or a hard block turns the radio off; the index ties later events to
            // the same radio.
            radios_[event.idx] = {event.type, event.soft != 0 || event.hard != 0};
        }
    }

    // Reads what is there now; false at the end of the data (a file, or a writer gone), where nothing
    // more can come.
    bool ReadRecords() {
        for (;;) {
            const ssize_t got = read(fd_, pending_ + pendingBytes_, kRecordSize - pendingBytes_);
            if (got == 0) {
                return false;
            }
            if (got < 0) {
                // Nothing waiting or an interrupted read is no end: the caller may poll again.
                // Other errors end the listening.
                return errno == EAGAIN || errno == EINTR;
            }
            pendingBytes_ += static_cast<size_t>(got);
            // A short read is kept in pending_ and completed by later reads, even across calls.
            if (pendingBytes_ < kRecordSize) {
                continue;
            }
            rfkill_event event{};
            std::memcpy(&event, pending_, kRecordSize);
            pendingBytes_ = 0;
            Apply(event);
        }
    }

    void Listen() {
        for (;;) {
            pollfd fds[2] = {{stopFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                continue;
            }
            // Checked first, and the eventfd is never read, so a stop written while events were
            // being handled is still seen at the next poll.
            if (fds[0].revents != 0) {
                return;
            }
            // Comparing snapshots around the whole batch gives at most one callback for it; a
            // radio blocked and freed again within the batch gives none.
            PhoneStatusValues before;
            Read(before);
            const bool more = ReadRecords();
            PhoneStatusValues after;
            Read(after);
            const uint32_t changed = ChangedStatusFields(before, after);
            if (changed != 0 && changed_) {
                changed_(changed);
            }
            if (!more) {
                return;
            }
        }
    }

    const std::string device_;
    int fd_ = -1;
    int stopFd_ = -1;
    uint8_t pending_[kRecordSize] = {};
    size_t pendingBytes_ = 0;
    Callback changed_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<uint32_t, Radio> radios_;
};

} // namespace

std::unique_ptr<PhoneStatusSource> CreateRfkillStatus(const std::string& device) {
    return std::make_unique<RfkillStatus>(device);
}

} // namespace zeplo
