/*
 * Batches registry writes onto a background thread. Request stamps the time, queues the store
 * under mutex_ and starts the thread on first use; Run sleeps on wake_ until the batch is due,
 * takes the whole queue and flushes it. FlushNow empties the queue and flushes both hives on the
 * calling thread, and the destructor does the same once the thread has been joined.
 */
#include "platform/registry/RegistryWriter.h"

#include <algorithm>

#include "platform/registry/RegistryStore.h"

namespace zeplo {
RegistryWriter& RegistryWriter::Instance() {
    // The stores exist before the writer and so outlive it: its destructor may still write them.
    StoreOf(RegistryHive::CurrentUser);
    StoreOf(RegistryHive::LocalMachine);
    static RegistryWriter writer;
    return writer;
}

RegistryWriter::~RegistryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    FlushNow();
}

void RegistryWriter::Request(RegistryStore& store) {
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // Set only when the queue goes from empty to non-empty, so further changes cannot move the
        // upper limit on the wait.
        if (pending_.empty()) {
            firstChange_ = now;
        }
        lastChange_ = now;
        if (std::find(pending_.begin(), pending_.end(), &store) == pending_.end()) {
            pending_.push_back(&store);
        }
        if (!thread_.joinable() && !stopping_) {
            thread_ = std::thread([this] { Run(); });
        }
    }
    wake_.notify_all();
}

void RegistryWriter::FlushNow() {
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
    }
    // A write the thread has begun finishes first: each store serialises its own flushes.
    StoreOf(RegistryHive::CurrentUser).Flush();
    StoreOf(RegistryHive::LocalMachine).Flush();
}

void RegistryWriter::SetDelays(std::chrono::milliseconds quiet, std::chrono::milliseconds longest) {
    {
        std::lock_guard lock(mutex_);
        quiet_ = quiet;
        longest_ = longest;
    }
    wake_.notify_all();
}

void RegistryWriter::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            wake_.wait(lock);
            continue;
        }
        // With the defaults, a change every 100 ms keeps moving the 250 ms limit, but the batch
        // still falls due 2000 ms after its first change.
        const auto due = std::min(lastChange_ + quiet_, firstChange_ + longest_);
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        const std::vector<RegistryStore*> stores = std::move(pending_);
        pending_.clear();
        // Released during the disk work so that Request does not block; a change arriving
        // meanwhile queues its store again.
        lock.unlock();
        for (RegistryStore* store : stores) {
            store->Flush();
        }
        lock.lock();
    }
}

} // namespace zeplo
