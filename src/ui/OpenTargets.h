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
// A file a start was given ("Open with"), whose folder the start has listed: judged off the
// interface thread like the others, then played in that list. One that does not play is said in
// the log, and the list stays.
void OpenStartFile(const std::u16string& path);
// A folder or file a second start handed over: judged first, off the interface thread (even asking
// which of the two it is may block, on a stalled mount), then the folder, or the file's folder,
// listed, and a file that plays played in it. One that gives no answer within the bound is left
// alone.
void OpenHandedOver(const std::u16string& path);
// Carries out the verdicts that have arrived.
void RunOpenVerdicts();

} // namespace zeplo
