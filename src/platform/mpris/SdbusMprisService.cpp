// MPRIS 2 over sdbus-c++: the root and Player interfaces of /org/mpris/MediaPlayer2 on the session
// bus. The bus thread answers reads from the published state and queues commands; nothing here
// waits for the interface thread.
#include "platform/dbus/DbusConnection.h"
#include "platform/mpris/MprisService.h"
#include "platform/mpris/MprisValues.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace zeplo {
namespace {

constexpr char kBusName[] = "org.mpris.MediaPlayer2.zeplo";
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRoot[] = "org.mpris.MediaPlayer2";
constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";
// Track ids lie under the player's own path: MPRIS keeps /org/mpris for itself.
constexpr char kTrackPrefix[] = "/org/zeplo/Zeplo/Track/";
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kNotSupported[] = "org.freedesktop.DBus.Error.NotSupported";
constexpr char kFileNotFound[] = "org.freedesktop.DBus.Error.FileNotFound";
constexpr char kFailed[] = "org.freedesktop.DBus.Error.Failed";
constexpr auto kReconnectPeriod = std::chrono::seconds(1);

// Serial 7 gives "/org/zeplo/Zeplo/Track/7". Without a track it is the path MPRIS sets aside for
// that, since the value has to be a valid object path and cannot be empty.
std::string TrackId(const MprisState& state) {
    return state.HasTrack ? kTrackPrefix + std::to_string(state.Track.Serial) : kNoTrack;
}

// 0 (no track has it) for an id that is not one of ours.
uint64_t SerialFromTrackId(const std::string& id) {
    const std::string_view prefix = kTrackPrefix;
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    uint64_t serial = 0;
    // "42" behind the prefix gives 4, then 4 * 10 + 2 = 42. The limit is tested before the
    // multiplication, so an overlong number gives 0 instead of wrapping round to some other
    // track's serial.
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9' || serial > UINT64_MAX / 10 - 1) {
            return 0;
        }
        serial = serial * 10 + static_cast<uint64_t>(id[i] - '0');
    }
    return serial;
}

const char* PlaybackName(MprisPlayback playback) {
    switch (playback) {
    case MprisPlayback::Playing:
        return "Playing";
    case MprisPlayback::Paused:
        return "Paused";
    case MprisPlayback::Stopped:
        break;
    }
    return "Stopped";
}

// Two states without a track are the same whatever their Track fields still hold. With one, the
// other fields count beside the serial, so a length, title or picture learned later is signalled
// as new metadata.
bool SameTrack(const MprisState& a, const MprisState& b) {
    if (a.HasTrack != b.HasTrack) {
        return false;
    }
    const MprisTrack& x = a.Track;
    const MprisTrack& y = b.Track;
    return !a.HasTrack ||
           (x.Serial == y.Serial && x.LengthUs == y.LengthUs && x.Title == y.Title && x.Artist == y.Artist &&
            x.Album == y.Album && x.TrackNumber == y.TrackNumber && x.Url == y.Url && x.ArtUrl == y.ArtUrl);
}

// The Player properties whose values differ between the two states (Position never: clients that
// want it read it, and Seeked announces the jumps).
std::vector<std::string> ChangedProperties(const MprisState& a, const MprisState& b) {
    // The names must match those in RegisterPlayer, because the signal is built by reading the
    // named properties' getters. CanPlay and CanPause both appear when HasTrack changes, as their
    // getters return it.
    std::vector<std::string> names;
    const auto note = [&](bool changed, const char* name) {
        if (changed) {
            names.emplace_back(name);
        }
    };
    note(a.Playback != b.Playback, "PlaybackStatus");
    note(a.LoopPlaylist != b.LoopPlaylist, "LoopStatus");
    note(a.Shuffle != b.Shuffle, "Shuffle");
    note(a.Volume != b.Volume, "Volume");
    note(!SameTrack(a, b), "Metadata");
    note(a.HasTrack != b.HasTrack, "CanPlay");
    note(a.HasTrack != b.HasTrack, "CanPause");
    note(a.CanGoNext != b.CanGoNext, "CanGoNext");
    note(a.CanGoPrevious != b.CanGoPrevious, "CanGoPrevious");
    note(a.CanSeek != b.CanSeek, "CanSeek");
    return names;
}

std::map<std::string, sdbus::Variant> Metadata(const MprisState& state) {
    std::map<std::string, sdbus::Variant> values;
    values["mpris:trackid"] = sdbus::ObjectPath(TrackId(state));
    if (!state.HasTrack) {
        return values;
    }
    const MprisTrack& track = state.Track;
    // A stream has no length; MPRIS leaves the key out then.
    if (track.LengthUs > 0) {
        values["mpris:length"] = track.LengthUs;
    }
    values["xesam:title"] = track.Title;
    if (!track.Artist.empty()) {
        // xesam:artist is a list by definition, so the single name is wrapped in one.
        values["xesam:artist"] = std::vector<std::string>{track.Artist};
    }
    if (!track.Album.empty()) {
        values["xesam:album"] = track.Album;
    }
    if (track.TrackNumber > 0) {
        values["xesam:trackNumber"] = track.TrackNumber;
    }
    values["xesam:url"] = track.Url;
    if (!track.ArtUrl.empty()) {
        values["mpris:artUrl"] = track.ArtUrl;
    }
    return values;
}

// One connection and the object registered on it; the object and the calls that wait for their
// answer are touched only on its bus thread.
struct BusSession {
    std::unique_ptr<DbusConnection> Connection;
    std::unique_ptr<sdbus::IObject> Object;
    // Keyed by the number in MprisCommand::Reply. A call kept here leaves its client waiting until
    // AnswerOpen takes it out.
    std::map<uint64_t, sdbus::MethodCall> PendingOpens;
};

MprisCommand Command(MprisCommandKind kind) {
    MprisCommand command;
    command.Kind = kind;
    return command;
}

// Three threads meet here. The caller's thread uses Publish, TakeCommands and AnswerOpen; the bus
// thread runs the registered handlers and the tasks given to the connection; the supervisor opens
// sessions and replaces lost ones. State goes out through state_, which the getters copy, and
// commands come in through commands_, each behind its own mutex. sessionMutex_ guards which
// session is current, and RunAndWait is not called while it is held, so the caller is not held up
// by a reconnection.
class SdbusMprisService final : public MprisService {
public:
    SdbusMprisService(std::function<void()> commandsArrived, std::vector<std::string> mimeTypes)
        : arrived_(std::move(commandsArrived)), mimeTypes_(std::move(mimeTypes)) {}

    ~SdbusMprisService() override {
        {
            // The flag is set under the mutex so that the supervisor cannot test it, miss the
            // change and then sleep through the signal.
            std::lock_guard lock(stopMutex_);
            stopping_ = true;
        }
        stopSignal_.notify_all();
        if (supervisor_.joinable()) {
            supervisor_.join();
        }
        // The supervisor has been joined, so it no longer touches session_. Dropping here, while
        // the other members still exist, matters because the handlers on the bus thread use them
        // through this.
        Drop(std::move(session_));
    }
    SdbusMprisService(const SdbusMprisService&) = delete;
    SdbusMprisService& operator=(const SdbusMprisService&) = delete;

    bool Start() {
        try {
            supervisor_ = std::thread([this] { Supervise(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void Publish(const MprisState& state, bool seeked) override {
        std::vector<std::string> changed;
        {
            std::lock_guard lock(stateMutex_);
            // Compared and stored under one lock, and before the signal is sent, because the
            // signal's values come from getters that read state_.
            changed = ChangedProperties(state_, state);
            state_ = state;
        }
        if (changed.empty() && !seeked) {
            return;
        }
        // With the reading's own time as now, nothing is run on; the call only holds the position
        // between 0 and the track's length.
        const int64_t position = MprisPositionNow(state, state.PositionAtUs);
        std::lock_guard lock(sessionMutex_);
        // Without a session no signal goes out, but state_ is stored already and the object of the
        // next one answers from it.
        if (session_ == nullptr) {
            return;
        }
        // The session outlives every task its connection runs: its object goes first, on the bus thread.
        BusSession* session = session_.get();
        session->Connection->Run([session, changed, seeked, position](sdbus::IConnection&) {
            // The task may run after Drop has taken the object away.
            if (session->Object == nullptr) {
                return;
            }
            if (!changed.empty()) {
                session->Object->emitPropertiesChangedSignal(kPlayer, changed);
            }
            if (seeked) {
                session->Object->emitSignal("Seeked").onInterface(kPlayer).withArguments(position);
            }
        });
    }

    std::deque<MprisCommand> TakeCommands() override {
        std::lock_guard lock(commandMutex_);
        // Leaves the queue empty, so the next command calls arrived_ again.
        return std::exchange(commands_, {});
    }

private:
    void Supervise() {
        std::unique_lock stopLock(stopMutex_);
        // The first pass finds no session, so it makes the first connection as well.
        while (!stopping_) {
            // Let go while connecting, so the destructor can set stopping_ at once; its join still
            // waits for this pass to end.
            stopLock.unlock();
            bool alive = false;
            {
                std::lock_guard lock(sessionMutex_);
                alive = session_ != nullptr && session_->Connection->Alive();
            }
            if (!alive) {
                // The lost session is moved out under the lock but dropped outside it, since Drop
                // waits for the bus thread. Publish and AnswerOpen see null meanwhile and return.
                std::unique_ptr<BusSession> lost;
                {
                    std::lock_guard lock(sessionMutex_);
                    lost = std::move(session_);
                }
                Drop(std::move(lost));
                std::unique_ptr<BusSession> fresh = Connect();
                std::lock_guard lock(sessionMutex_);
                session_ = std::move(fresh);
            }
            stopLock.lock();
            stopSignal_.wait_for(stopLock, kReconnectPeriod, [this] { return stopping_; });
        }
    }

    std::unique_ptr<BusSession> Connect() {
        auto session = std::make_unique<BusSession>();
        session->Connection = DbusConnection::Open(DbusBus::Session);
        if (session->Connection == nullptr) {
            return nullptr;
        }
        BusSession* raw = session.get();
        // Runs on the bus thread, as the object may be touched only there; raw stays valid because
        // this call waits. The name is requested last, so a client that sees it finds a complete
        // object. If the plain name is taken, process 4321 uses
        // "org.mpris.MediaPlayer2.zeplo.instance4321".
        const bool registered = session->Connection->RunAndWait([this, raw](sdbus::IConnection& bus) {
            raw->Object = sdbus::createObject(bus, kObjectPath);
            RegisterRoot(*raw->Object);
            RegisterPlayer(*raw->Object, *raw);
            raw->Object->finishRegistration();
            // A second player on the same bus (another user's runtime folder, say) is told apart by
            // its process, as MPRIS names instances.
            bus.requestName(DbusNameHasOwner(bus, kBusName)
                                ? kBusName + (".instance" + std::to_string(getpid()))
                                : std::string(kBusName));
        });
        if (!registered) {
            Drop(std::move(session));
            return nullptr;
        }
        return session;
    }

    static void Drop(std::unique_ptr<BusSession> session) {
        if (session == nullptr) {
            return;
        }
        // The object and the waiting calls are destroyed on the bus thread that uses them, and
        // only then the connection. Capturing session by reference works because the call waits.
        session->Connection->RunAndWait([&session](sdbus::IConnection&) {
            session->Object.reset();
            session->PendingOpens.clear();
        });
        session->Connection.reset();
    }

    void Queue(MprisCommand command) {
        bool first = false;
        {
            std::lock_guard lock(commandMutex_);
            first = commands_.empty();
            commands_.push_back(std::move(command));
        }
        // arrived_ is called for the first of a run only: three commands before the next
        // TakeCommands give one call. It comes after the lock is released, so the callback could
        // take the commands without blocking itself.
        if (first) {
            arrived_();
        }
    }

    // Returns a copy so the mutex is not held while a reply is built. Each getter takes its own,
    // so properties read one by one may come from different publications.
    MprisState Snapshot() {
        std::lock_guard lock(stateMutex_);
        return state_;
    }

    void RegisterRoot(sdbus::IObject& object) {
        // The client's call returns once the command is queued, not when the player has acted on
        // it.
        object.registerMethod("Raise").onInterface(kRoot).implementedAs(
            [this] { Queue(Command(MprisCommandKind::Raise)); });
        object.registerMethod("Quit").onInterface(kRoot).implementedAs(
            [this] { Queue(Command(MprisCommandKind::Quit)); });
        object.registerProperty("CanQuit").onInterface(kRoot).withGetter([] { return true; });
        object.registerProperty("CanRaise").onInterface(kRoot).withGetter([] { return true; });
        object.registerProperty("HasTrackList").onInterface(kRoot).withGetter([] { return false; });
        object.registerProperty("Identity").onInterface(kRoot).withGetter([] {
            return std::string("Zeplo");
        });
        object.registerProperty("DesktopEntry").onInterface(kRoot).withGetter([] {
            return std::string("zeplo");
        });
        object.registerProperty("SupportedUriSchemes").onInterface(kRoot).withGetter([] {
            return std::vector<std::string>{"file", "http", "https"};
        });
        object.registerProperty("SupportedMimeTypes").onInterface(kRoot).withGetter([this] {
            return mimeTypes_;
        });
    }

    void RegisterPlayer(sdbus::IObject& object, BusSession& session) {
        const auto command = [&](const char* name, MprisCommandKind kind) {
            object.registerMethod(name).onInterface(kPlayer).implementedAs(
                [this, kind] { Queue(Command(kind)); });
        };
        command("Next", MprisCommandKind::Next);
        command("Previous", MprisCommandKind::Previous);
        command("Pause", MprisCommandKind::Pause);
        command("PlayPause", MprisCommandKind::PlayPause);
        command("Stop", MprisCommandKind::Stop);
        command("Play", MprisCommandKind::Play);
        object.registerMethod("Seek").onInterface(kPlayer).withInputParamNames("Offset").implementedAs(
            [this](int64_t offset) {
                MprisCommand seek = Command(MprisCommandKind::Seek);
                // The offset goes on as it came; it may be negative or lead past the track's end.
                seek.Offset = offset;
                Queue(std::move(seek));
            });
        object.registerMethod("SetPosition")
            .onInterface(kPlayer)
            .withInputParamNames("TrackId", "Position")
            .implementedAs([this](const sdbus::ObjectPath& track, int64_t position) {
                MprisCommand set = Command(MprisCommandKind::SetPosition);
                set.Offset = position;
                // The serial lets the player tell a call meant for an earlier track from one for
                // the current track. A foreign id gives 0.
                set.TrackSerial = SerialFromTrackId(track);
                Queue(std::move(set));
            });
        // This form hands over the call itself and does not reply when the handler returns, so the
        // reply can wait for AnswerOpen. session is captured by reference and outlives the object
        // that holds the handler.
        object.registerMethod(kPlayer, "OpenUri", "s", "",
                              [this, &session](sdbus::MethodCall call) { OpenUri(call, session); });

        object.registerProperty("PlaybackStatus").onInterface(kPlayer).withGetter([this] {
            return std::string(PlaybackName(Snapshot().Playback));
        });
        object.registerProperty("LoopStatus")
            .onInterface(kPlayer)
            .withGetter([this] { return std::string(Snapshot().LoopPlaylist ? "Playlist" : "None"); })
            .withSetter([this](const std::string& value) {
                // "Track" has no counterpart in the player; it and unknown names change nothing.
                if (value == "Playlist" || value == "None") {
                    MprisCommand loop = Command(MprisCommandKind::SetLoop);
                    loop.Flag = value == "Playlist";
                    Queue(std::move(loop));
                }
            });
        object.registerProperty("Shuffle")
            .onInterface(kPlayer)
            .withGetter([this] { return Snapshot().Shuffle; })
            .withSetter([this](const bool& value) {
                // The setter only queues a command; state_ is unchanged, so reads give the old
                // value until the player publishes the new one.
                MprisCommand shuffle = Command(MprisCommandKind::SetShuffle);
                shuffle.Flag = value;
                Queue(std::move(shuffle));
            });
        object.registerProperty("Volume")
            .onInterface(kPlayer)
            .withGetter([this] { return Snapshot().Volume; })
            .withSetter([this](const double& value) {
                // std::clamp would pass NaN through, as both of its comparisons are false, so it
                // is stopped here. Of the rest, 1.7 becomes 1.0 and -0.2 becomes 0.
                if (std::isnan(value)) {
                    return;
                }
                MprisCommand volume = Command(MprisCommandKind::SetVolume);
                volume.Volume = std::clamp(value, 0.0, 1.0);
                Queue(std::move(volume));
            });
        // Playback runs at its own rate only; setting it is allowed and changes nothing.
        object.registerProperty("Rate")
            .onInterface(kPlayer)
            .withGetter([] { return 1.0; })
            .withSetter([](const double&) {});
        object.registerProperty("MinimumRate").onInterface(kPlayer).withGetter([] { return 1.0; });
        object.registerProperty("MaximumRate").onInterface(kPlayer).withGetter([] { return 1.0; });
        object.registerProperty("Metadata").onInterface(kPlayer).withGetter([this] {
            return Metadata(Snapshot());
        });
        // Worked out at each read, so a client sees it move without a publication. It changes all
        // the time during playback, hence no change signal, in keeping with ChangedProperties.
        object.registerProperty("Position")
            .onInterface(kPlayer)
            .withGetter([this] { return MprisPositionNow(Snapshot(), MprisClockUs()); })
            .withUpdateBehavior(sdbus::Flags::EMITS_NO_SIGNAL);
        object.registerProperty("CanGoNext").onInterface(kPlayer).withGetter([this] {
            return Snapshot().CanGoNext;
        });
        object.registerProperty("CanGoPrevious").onInterface(kPlayer).withGetter([this] {
            return Snapshot().CanGoPrevious;
        });
        object.registerProperty("CanPlay").onInterface(kPlayer).withGetter(
            [this] { return Snapshot().HasTrack; });
        object.registerProperty("CanPause").onInterface(kPlayer).withGetter([this] {
            return Snapshot().HasTrack;
        });
        object.registerProperty("CanSeek").onInterface(kPlayer).withGetter(
            [this] { return Snapshot().CanSeek; });
        object.registerProperty("CanControl").onInterface(kPlayer).withGetter([] { return true; });
    }

    // What can be judged from the URI alone is answered at once; whether the file is music, or the
    // station answers, the player judges off its interface thread and answers through AnswerOpen, so
    // a URI that will not play is an error and what plays goes on.
    void OpenUri(sdbus::MethodCall& call, BusSession& session) {
        std::string uri;
        call >> uri;
        std::string path;
        const char* error = nullptr;
        const char* message = nullptr;
        const UriVerdict verdict = PathFromUri(uri, path);
        switch (verdict) {
        case UriVerdict::Unsupported:
            error = kNotSupported;
            message = "Only file://, http:// and https:// URIs can be opened";
            break;
        case UriVerdict::Invalid:
            error = kInvalidArgs;
            message = "Not an absolute file:// URI of this machine or an http:// or https:// URL with a host";
            break;
        case UriVerdict::Stream:
            break;
        case UriVerdict::File: {
            struct stat info {};
            // stat follows links, so a link to a regular file is accepted. A failure of another
            // kind, such as a folder that may not be entered, is reported as not found too.
            if (stat(path.c_str(), &info) != 0) {
                error = kFileNotFound;
                message = "No such file";
            } else if (!S_ISREG(info.st_mode)) {
                error = kInvalidArgs;
                message = "Not a file";
            }
            break;
        }
        }
        if (error != nullptr) {
            call.createErrorReply(sdbus::Error(error, message)).send();
            return;
        }
        MprisCommand open = Command(verdict == UriVerdict::Stream ? MprisCommandKind::OpenStream
                                                                  : MprisCommandKind::OpenFile);
        open.Path = std::move(path);
        // The first number is 1, which leaves 0 for commands that have no waiting call. The count
        // runs on across reconnections, so a late answer for an old session cannot hit a call of a
        // new one.
        open.Reply = nextReply_.fetch_add(1) + 1;
        // The call is stored before the command is announced, so it is in place when the answer
        // comes.
        session.PendingOpens.emplace(open.Reply, std::move(call));
        Queue(std::move(open));
    }

public:
    void AnswerOpen(uint64_t reply, const std::string& failure) override {
        // The lock keeps session_ from being moved out and dropped before the task has been handed
        // to its connection.
        std::lock_guard lock(sessionMutex_);
        if (session_ == nullptr) {
            return;
        }
        // A call made on a bus that has since been lost has no one to answer.
        BusSession* session = session_.get();
        session->Connection->Run([session, reply, failure](sdbus::IConnection&) {
            const auto found = session->PendingOpens.find(reply);
            if (found == session->PendingOpens.end()) {
                return;
            }
            // Taken out before replying, so a second answer with the same number finds nothing.
            sdbus::MethodCall call = std::move(found->second);
            session->PendingOpens.erase(found);
            if (failure.empty()) {
                call.createReply().send();
            } else {
                call.createErrorReply(sdbus::Error(kFailed, failure)).send();
            }
        });
    }

private:
    std::function<void()> arrived_;
    const std::vector<std::string> mimeTypes_;
    std::atomic<uint64_t> nextReply_{0};
    std::mutex stateMutex_;
    MprisState state_;
    std::mutex commandMutex_;
    std::deque<MprisCommand> commands_;
    std::mutex sessionMutex_;
    // Replaced by the supervisor; the mutex guards the pointer, while Object and PendingOpens
    // belong to the bus thread.
    std::unique_ptr<BusSession> session_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::thread supervisor_;
};

} // namespace

std::unique_ptr<MprisService> CreateSessionMprisService(std::function<void()> commandsArrived,
                                                        std::vector<std::string> mimeTypes) {
    // Start does not wait for the bus: the supervisor connects on its own thread, and until then
    // published states are only stored. A missing bus therefore does not lead to nullptr.
    auto service = std::make_unique<SdbusMprisService>(std::move(commandsArrived), std::move(mimeTypes));
    if (!service->Start()) {
        return nullptr;
    }
    return service;
}

} // namespace zeplo
