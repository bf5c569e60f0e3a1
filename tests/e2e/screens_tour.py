"""End-to-end test of what the screens say, at 240 x 320, 320 x 320 and 480 x 640: a library of long
names, long paths and long titles, whose texts must keep apart on every screen (checked from the boxes
the player reports drawing, not by eye); a first start with a file, which plays it; a turn of the
display while it plays; a second start with another file, which the running player plays; and the
window's class and icon as the desktop entry expects them."""

import os
import re
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_driver import DriverError, make_demo_library, run_scenario  # noqa: E402
from player_tour import ALBUM_LIST, FILE_LIST, NOW_PLAYING, Tour  # noqa: E402
from text_boxes import collisions  # noqa: E402

SIZES = ["240x320", "320x320", "480x640"]
MSG_TURN_DISPLAY = 0x8FF3
WM_CLOSE = 0x0010
LONG_FOLDER = "A Collection of Very Long Folder Names Indeed"
LONG_ALBUM = "Harbour Lights - Small Hours of the Night and the Long Drive Home (Deluxe Edition)"


def id3_text(frame, text):
    body = b"\x01" + "\ufeff".encode("utf-16-le") + text.encode("utf-16-le")
    return frame.encode() + struct.pack(">I", len(body)) + b"\x00\x00" + body


def id3_tag(title, artist, album):
    frames = id3_text("TIT2", title) + id3_text("TPE1", artist) + id3_text("TALB", album)
    size = len(frames)
    return b"ID3\x03\x00\x00" + bytes((size >> s) & 0x7F for s in (21, 14, 7, 0)) + frames


def without_id3(data):
    if data[:3] != b"ID3":
        return data
    size = 0
    for byte in data[6:10]:
        size = (size << 7) | (byte & 0x7F)
    return data[10 + size:]


def make_long_library(demo, root):
    """Long folder and file names with letters beyond ASCII, and tags of long titles; the album's own
    picture named Cover.JPG. Returns the album folder and its tracks in list order."""
    source = os.path.join(demo, "Harbour Lights - Small Hours")
    tracks = sorted(f for f in os.listdir(source) if f.endswith(".mp3"))
    audio = [without_id3(open(os.path.join(source, t), "rb").read()) for t in tracks]
    album = os.path.join(root, LONG_FOLDER, LONG_ALBUM)
    os.makedirs(album)
    names = []
    for k in range(12):
        name = "%02d - Wellenbrecher und die überlange Nacht am Hafen, Teil %d (Live in Zürich).mp3" % (k + 1, k + 1)
        with open(os.path.join(album, name), "wb") as f:
            f.write(id3_tag("Symphony No. %d in D minor, Op. 125 \u201cChoral\u201d: IV. Presto \u2013 Allegro assai, "
                            "a title of many lines" % (k + 1),
                            "Wiener Philharmoniker, Wiener Singverein and a Great Many Soloists",
                            "The Complete Symphonies (Remastered Anniversary Edition, Disc Three)"))
            f.write(audio[k % len(audio)])
        names.append(os.path.join(album, name))
    shutil.copyfile(os.path.join(source, "cover.jpg"), os.path.join(album, "Cover.JPG"))
    for k in range(4):
        sibling = os.path.join(root, LONG_FOLDER, "%d Another Album With a Rather Long Name, Volume %d" % (k, k))
        os.makedirs(os.path.join(sibling, "Bonus Material and Outtakes"))
        shutil.copyfile(os.path.join(source, tracks[0]), os.path.join(sibling, tracks[0]))
    return album, sorted(names, key=str.lower)


class ScreensTour(Tour):
    def __init__(self, player, build, screen, tracks):
        super().__init__(player)
        self.build = build
        self.screen = screen
        self.tracks = tracks

    def texts_apart(self, what):
        state, _ = self.player.capture()
        found = collisions(state["boxes"], state["screen_width"], state["screen_height"])
        self.check(not found, "%s at %s: %s" % (what, self.screen, "; ".join(found)))
        return state

    def playing(self, state, track):
        return state["view"] == NOW_PLAYING and state["current"] == track and state["paused"] == 0

    def run(self):
        p, l = self.player, self.layout
        width = l["layout_width"]
        # A first start with a file plays it.
        p.wait_for(lambda s: self.playing(s, self.tracks[0]), "the file given at start playing", timeout=20)
        self.texts_apart("now playing")
        p.tap(*self.px(width // 2, l["cover_y"] / self.s + 60))
        p.wait_for(lambda s: s["info_overlay_opacity"] == 30, "the info overlay")
        self.texts_apart("the information overlay")
        p.tap(*self.px(width - 20, 25))
        p.wait_for(lambda s: s["track_list_shown"] == 1, "the track list")
        self.texts_apart("the track list")
        p.tap(*self.px(width - 20, 25))
        p.wait_for(lambda s: s["track_list_shown"] == 0, "the cover")

        # A turn of the display while it plays: laid out for the turned screen, and still playing.
        before, _ = p.capture()
        p.post(MSG_TURN_DISPLAY, 1)
        turned, _ = p.wait_for(lambda s: s["rotation"] == 1, "the turned display")
        self.check(turned["screen_width"] == before["screen_height"], "the turned screen kept its width")
        self.texts_apart("now playing, turned")
        time.sleep(0.6)
        p.wait_for(lambda s: self.playing(s, self.tracks[0]), "the music playing on after the turn")
        p.post(MSG_TURN_DISPLAY, 0)
        p.wait_for(lambda s: s["rotation"] == 0 and s["screen_width"] == before["screen_width"], "the turn back")

        # The lists of long names and the long path.
        p.tap(*self.px(20, 25))
        p.wait_for(lambda s: s["view"] == FILE_LIST and self.settled(s), "the file list")
        self.texts_apart("the file list")
        p.tap(*self.toolbar_button("left_button_x"))
        p.wait_for(lambda s: s["view"] == ALBUM_LIST and self.settled(s), "the album list")
        self.texts_apart("the album list")

        # A second start with another file hands it over: it ends at once, and this player plays it.
        second = subprocess.run([os.path.join(self.build, "zeplo"), "--screen", self.screen, self.tracks[4]],
                                env=p.env, timeout=15, capture_output=True)
        self.check(second.returncode == 0, "the second start ended with %d" % second.returncode)
        p.wait_for(lambda s: self.playing(s, self.tracks[4]), "the handed-over file playing")
        self.texts_apart("now playing the handed-over file")

    def window_class_and_icon(self, source):
        """The class the desktop entry names, and an icon."""
        entry = open(os.path.join(source, "share/zeplo.desktop")).read()
        wanted = re.search(r"^StartupWMClass=(.*)$", entry, re.M).group(1)
        shown = subprocess.run(["xprop", "-id", self.player.window, "WM_CLASS", "_NET_WM_ICON"],
                               capture_output=True, text=True, env=self.player.env).stdout
        self.check('"%s"' % wanted in shown.split("\n")[0], "WM_CLASS is not %s: %s" % (wanted, shown[:80]))
        self.check("Icon (" in shown, "the window has no icon")


def scenario(args, work, start_player):
    demo = make_demo_library(args.source, os.path.join(args.build, "demo"))
    album, tracks = make_long_library(demo, os.path.join(work, "Music"))
    for k, screen in enumerate(SIZES):
        args.screen = screen
        player = start_player(tracks[0], os.path.join(work, "player-%d" % k))
        tour = ScreensTour(player, args.build, screen, tracks)
        tour.run()
        if k == 0:
            tour.window_class_and_icon(args.source)
        player.post(WM_CLOSE)
        code = player.wait_exit()
        if code != 0:
            raise DriverError("the player ended with %d at %s" % (code, screen))


def main():
    return run_scenario("screens tour", scenario)


if __name__ == "__main__":
    sys.exit(main())
