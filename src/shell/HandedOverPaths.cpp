/*
 * A first-in, first-out queue of paths behind one mutex, so one thread can add while another
 * takes.
 */
#include "shell/HandedOverPaths.h"

#include <deque>
#include <mutex>

namespace zeplo {
namespace {

std::mutex RequestsLock;
std::deque<std::u16string> Requests;

} // namespace

void AddHandedOverPath(std::u16string path) {
    const std::lock_guard lock(RequestsLock);
    Requests.push_back(std::move(path));
}

// Leaves path untouched when the queue is empty.
bool TakeHandedOverPath(std::u16string& path) {
    const std::lock_guard lock(RequestsLock);
    if (Requests.empty()) {
        return false;
    }
    path = std::move(Requests.front());
    Requests.pop_front();
    return true;
}

} // namespace zeplo
