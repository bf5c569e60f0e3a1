/*
 * A mutex-guarded queue that hands paths from one thread to another in the order they were added.
 */
#include "shell/OpenRequests.h"

#include <deque>
#include <mutex>

namespace zeplo {
namespace {

std::mutex RequestsLock;
std::deque<std::u16string> Requests;

} // namespace

void AddOpenRequest(std::u16string path) {
    const std::lock_guard lock(RequestsLock);
    Requests.push_back(std::move(path));
}

// Moves the oldest path out; on an empty queue path keeps its value.
bool TakeOpenRequest(std::u16string& path) {
    const std::lock_guard lock(RequestsLock);
    if (Requests.empty()) {
        return false;
    }
    path = std::move(Requests.front());
    Requests.pop_front();
    return true;
}

} // namespace zeplo
