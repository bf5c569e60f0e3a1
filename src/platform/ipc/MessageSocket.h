#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zeplo {

class MessageQueue;

// Messages between programs of one user: one datagram socket per window name in the per-user
// folder $XDG_RUNTIME_DIR/zeplo/ (mode 0700). A datagram is kPostedDatagramSize bytes: message
// (uint32), wParam (uint64), lParam (int64), little-endian, in that order, unpadded; a message that
// carries a text (a path handed over) has its bytes after them, at most kPostedTextMax.
constexpr size_t kPostedDatagramSize = 20;
constexpr size_t kPostedTextMax = 4096;

struct PostedMessage {
    PostedMessage(uint32_t message_ = 0, uint64_t wParam_ = 0, int64_t lParam_ = 0, std::string text_ = {})
        : message(message_), wParam(wParam_), lParam(lParam_), text(std::move(text_)) {}

    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    std::string text; // empty for the messages that carry none
};

void EncodePostedMessage(const PostedMessage& message, uint8_t (&out)[kPostedDatagramSize]);
PostedMessage DecodePostedMessage(const uint8_t (&in)[kPostedDatagramSize]);

// A window name is one path element of letters, digits, '-' and '_' (at most 64), so it can never
// name anything outside the socket folder.
bool IsValidWindowName(const std::string& name);

// The socket folder. Create makes it (mode 0700) when missing and gives empty when it cannot be made
// or is not safely ours (another owner, a link); Find gives empty when it does not exist.
enum class FolderUse : uint8_t { Find, Create };
std::string MessageSocketFolder(FolderUse use);

enum class PostResult : uint8_t { Delivered, NoWindow, Failed };

// Sends one message to the window of that name (PostMessage to another program's window).
PostResult PostToWindow(const std::string& windowName, const PostedMessage& message);

// Which messages a window takes from other programs; anything else is dropped.
using PostedMessageFilter = std::function<bool(const PostedMessage&)>;
// Takes the text of an accepted message that carries one, on the receiving thread, before the
// message is posted: the window then finds it wherever this put it.
using PostedTextReceiver = std::function<void(const PostedMessage&)>;

enum class ClaimResult : uint8_t { Claimed, OtherRunning, Failed };

// The receiving end of one window name. Claiming it is the single-instance check: a live owner of
// the name gets `greeting` (the show request) and the claim reports OtherRunning; a socket left by a
// crashed run is replaced. Starters are serialised by a lock file, so two at once cannot both win.
class MessageListener {
public:
    MessageListener();
    ~MessageListener();
    MessageListener(const MessageListener&) = delete;
    MessageListener& operator=(const MessageListener&) = delete;

    ClaimResult Claim(const std::string& windowName, const PostedMessage& greeting);
    // Starts the receiving thread: datagrams from this user that pass the filter are posted to queue,
    // those with a text after handing it to texts (without one, they are dropped).
    bool Start(MessageQueue& queue, PostedMessageFilter filter, PostedTextReceiver texts = {});
    // Stops receiving and removes the socket.
    void Close();

    // Datagrams dropped so far (wrong size, other user, refused by the filter).
    uint64_t DroppedCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zeplo
