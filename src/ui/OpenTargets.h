#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace zeplo {

class MessageQueue;

// Files and stations asked for from outside the screens (the remote's OpenUri, a start with a URL or
// a play list): judged off the interface thread (library/OpenRequests.h), then played as a tap would
// play them, with the now-playing screen shown. Interface thread.

// Posted when verdicts wait.
constexpr uint32_t MSG_OPEN_VERDICT = 0x8F21;

void StartOpenTargets(MessageQueue& queue);
// Verdicts still to come are dropped, their work abandoned.
void StopOpenTargets();
// target: a native path, or an http:// or https:// URL. Once judged, what plays is replaced when the
// target plays; answered then runs with "" or the failure's words. Without StartOpenTargets it runs
// at once with a failure.
void OpenTarget(const std::u16string& target, std::function<void(const std::string& failure)> answered);
// Carries out the verdicts that have arrived.
void RunOpenVerdicts();

} // namespace zeplo
