"""A station given on the command line, as `zeplo URL` starts it: it plays on the now-playing screen
(its name, its title, the live mark, the skin's picture), the play button and Return stop it and
start it again, a call stops it and the resume after the call starts it again (but leaves alone a
station the user started again during the call), logind's inhibitor is held only while it plays, and
its end is said on the screen. The station is a loopback server of the script's own that sends an MP3
at its own pace with a title in its ICY metadata; logind is python3-dbusmock's on a private system bus."""

import os
import shutil
import socket
import subprocess
import threading
import time

from player_driver import DriverError, run_scenario

NOW_PLAYING = 0x2
PLAYING, STOPPED, ENDED = 1, 2, 3
META_INT = 8192
SIMULATED_CALL = 0x8F11
OFFERED, CALL_ENDED = 1, 3
VOICE = 1


class SystemBus:
    """A private dbus-daemon with logind's mock on it, which the player takes for the system bus."""

    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        config = os.path.join(folder, "bus.conf")
        with open(config, "w") as f:
            f.write('<busconfig><type>session</type><listen>unix:path=%s/bus</listen><auth>EXTERNAL</auth>'
                    '<policy context="default"><allow user="*"/><allow own="*"/>'
                    '<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/></policy>'
                    '</busconfig>\n' % folder)
        self.daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.logind = None
        # A bus that never comes up must not outlive the run.
        try:
            self.address = self.daemon.stdout.readline().strip()
            self.logind = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system", "-t", "logind"],
                                           env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address),
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 20
            while self.inhibitors() is None:
                if self.logind.poll() is not None:
                    raise DriverError("logind's mock ended with status %d" % self.logind.returncode)
                if time.time() > deadline:
                    raise DriverError("logind's mock did not come up")
                time.sleep(0.1)
        except BaseException:
            self.stop()
            raise

    def inhibitors(self):
        """The inhibitors logind holds, as dbus-send prints them; None while logind is not there."""
        result = subprocess.run(["dbus-send", "--bus=" + self.address, "--print-reply",
                                 "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager.ListInhibitors"],
                                capture_output=True, text=True)
        return result.stdout.count("struct {") if result.returncode == 0 else None

    def stop(self):
        for process in (self.logind, self.daemon):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait(timeout=10)


class Station:
    """Serves each connection the fixture MP3 `runs` times, paced at about 16 KB a second."""

    def __init__(self, mp3, name, title, runs):
        self.mp3, self.name, self.title, self.runs = mp3, name, title, runs
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.connections = 0
        self.stopping = False
        threading.Thread(target=self.serve, daemon=True).start()

    def url(self):
        return "http://127.0.0.1:%d/live" % self.server.getsockname()[1]

    def serve(self):
        while not self.stopping:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self.send, args=(connection,), daemon=True).start()

    def send(self, connection):
        try:
            connection.recv(4096)
            head = ("ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: %s\r\nicy-metaint: %d\r\n\r\n"
                    % (self.name, META_INT)).encode()
            connection.sendall(head)
            text = ("StreamTitle='%s';" % self.title).encode()
            text += b"\0" * (-len(text) % 16)
            block = bytes([len(text) // 16]) + text
            audio = self.mp3 * self.runs
            for at in range(0, len(audio), META_INT):
                if self.stopping:
                    break
                connection.sendall(audio[at:at + META_INT] + (block if at == 0 else b"\0"))
                time.sleep(0.5)
        except OSError:
            pass
        finally:
            connection.close()

    def stop(self):
        self.stopping = True
        self.server.close()


def scenario(args, work, start_player):
    mp3 = open(os.path.join(args.source, "tests/fixtures/mp3/cbr128.mp3"), "rb").read()
    station = Station(mp3, "Loop FM", "Artist - Song on Air", 8)
    bus = SystemBus(os.path.join(work, "system-bus"))
    try:
        os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address
        player = start_player(station.url(), os.path.join(work, "player"))

        def check(condition, what):
            if not condition:
                raise DriverError(what)

        state, shot = player.wait_for(
            lambda s: s["view"] == NOW_PLAYING and s["stream_phase"] == PLAYING and s["shown_title"] != "",
            "the station playing on the now-playing screen", timeout=20)
        check(state["stream"] == station.url(), "the stream shown is the one given")
        check(state["shown_artist"] == "Loop FM", "the station's name: %r" % state["shown_artist"])
        check(state["shown_title"] == "Artist - Song on Air", "the title it sends: %r" % state["shown_title"])
        check(state["track_loaded"] == 0, "no track of a play list is loaded")
        check(bus.inhibitors() == 1, "the inhibitor held while the station plays")
        if args.shots:
            shutil.copyfile(shot.path, os.path.join(args.shots, "station.png"))

        # The play button stops it (a live stream cannot be held), and Return connects again.
        x = state["play_button_x"] + state["play_button_width"] // 2
        y = state["transport_top"] + state["play_button_height"] // 2
        player.tap(x, y)
        player.wait_for(lambda s: s["stream_phase"] == STOPPED, "the station stopped by the button")
        deadline = time.time() + 10
        while bus.inhibitors() != 0 and time.time() < deadline:
            time.sleep(0.1)
        check(bus.inhibitors() == 0, "no inhibitor while nothing plays")
        player.key("Return")
        player.wait_for(lambda s: s["stream_phase"] == PLAYING, "the station playing again")
        check(station.connections == 3, "judged, played, played again: %d" % station.connections)
        check(bus.inhibitors() == 1, "the inhibitor taken again")

        # A call stops the station; some 3 s after it ends, the station plays again.
        player.post(SIMULATED_CALL, OFFERED, VOICE)
        player.wait_for(lambda s: s["stream_phase"] == STOPPED, "the station stopped for the call", timeout=5)
        player.post(SIMULATED_CALL, CALL_ENDED, VOICE)
        player.wait_for(lambda s: s["stream_phase"] == PLAYING, "the station again after the call", timeout=15)
        check(station.connections == 4, "connected again after the call: %d" % station.connections)

        # Started again by hand during a call: the resume after the call leaves it playing.
        player.post(SIMULATED_CALL, OFFERED, VOICE)
        player.wait_for(lambda s: s["stream_phase"] == STOPPED, "the station stopped for the second call")
        player.key("Return")
        player.wait_for(lambda s: s["stream_phase"] == PLAYING, "the station started by hand during the call")
        player.post(SIMULATED_CALL, CALL_ENDED, VOICE)
        time.sleep(4)
        state, _ = player.capture()
        check(state["stream_phase"] == PLAYING, "the resume after the call undid the hand's")
        check(station.connections == 5, "no connection more than the hand's: %d" % station.connections)

        # The overlay shows the live mark where a track shows its times.
        player.tap(state["layout_width"] * state["scale"] // 2, state["cover_y"] + 60 * state["scale"])
        state, shot = player.wait_for(lambda s: "live" in s["boxes"], "the live mark in the overlay")
        if args.shots:
            shutil.copyfile(shot.path, os.path.join(args.shots, "station-live.png"))

        # The station ends its stream: the screen says so.
        state, shot = player.wait_for(lambda s: s["stream_phase"] == ENDED, "the end of the stream", timeout=40)
        check(state["shown_title"] == "The station ended the stream", "its end said: %r" % state["shown_title"])
        if args.shots:
            shutil.copyfile(shot.path, os.path.join(args.shots, "station-ended.png"))
    finally:
        station.stop()
        bus.stop()


def add_arguments(parser):
    parser.add_argument("--shots", default=None)


if __name__ == "__main__":
    raise SystemExit(run_scenario("radio station", scenario, add_arguments))
