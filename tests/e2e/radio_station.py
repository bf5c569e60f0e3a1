"""A station given on the command line, as `zeplo URL` starts it: it plays on the now-playing screen
(its name, its title, the live mark, the skin's picture), the play button and Return stop it and
start it again, and its end is said on the screen. The station is a loopback server of the script's
own that sends an MP3 at its own pace with a title in its ICY metadata."""

import os
import shutil
import socket
import threading
import time

from player_driver import DriverError, run_scenario

NOW_PLAYING = 0x2
PLAYING, STOPPED, ENDED = 1, 2, 3
META_INT = 8192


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
    station = Station(mp3, "Loop FM", "Artist - Song on Air", 6)
    try:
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
        if args.shots:
            shutil.copyfile(shot.path, os.path.join(args.shots, "station.png"))

        # The play button stops it (a live stream cannot be held), and Return connects again.
        x = state["play_button_x"] + state["play_button_width"] // 2
        y = state["transport_top"] + state["play_button_height"] // 2
        player.tap(x, y)
        player.wait_for(lambda s: s["stream_phase"] == STOPPED, "the station stopped by the button")
        player.key("Return")
        player.wait_for(lambda s: s["stream_phase"] == PLAYING, "the station playing again")
        check(station.connections == 3, "judged, played, played again: %d" % station.connections)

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


def add_arguments(parser):
    parser.add_argument("--shots", default=None)


if __name__ == "__main__":
    raise SystemExit(run_scenario("radio station", scenario, add_arguments))
