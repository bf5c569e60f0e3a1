"""End-to-end test of bad input on the real player: folders and tracks deleted under it, pointer
events outside its window and releases without a press, key repeats during a slide and a card turn.
After each, the player must still be running and do what it is asked."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player_driver import DriverError, run_scenario  # noqa: E402
from player_tour import ALBUM_LIST, FILE_LIST, NOW_PLAYING, Tour  # noqa: E402

ALBUMS = ["Album A", "Album B", "Album C", "Album D"]
# Short tracks (1 to 2 s), so that the ends of tracks come quickly.
TRACKS = [("1 first.mp3", "mono.mp3"), ("2 second.mp3", "tagged.mp3"), ("3 third.mp3", "cbr128.mp3")]


def make_library(source, root):
    for album in ALBUMS:
        os.makedirs(os.path.join(root, album))
        for name, fixture in TRACKS:
            shutil.copyfile(os.path.join(source, "tests/fixtures/mp3", fixture), os.path.join(root, album, name))


class BadInput(Tour):
    def __init__(self, player, root):
        super().__init__(player)
        self.root = root

    def track(self, album, k):
        return os.path.join(self.root, album, TRACKS[k][0])

    def alive(self, what):
        if self.player.process.poll() is not None:
            raise DriverError("the player ended (%d) after %s" % (self.player.process.returncode, what))

    def hold_key(self, name, meanwhile):
        """Holds a key down long enough to repeat, doing meanwhile() while it repeats."""
        p = self.player
        subprocess.run(["xdotool", "windowfocus", "--sync", p.window, "keydown", name], env=p.env, check=True)
        time.sleep(0.8)  # past the repeat delay
        meanwhile()
        time.sleep(0.3)
        subprocess.run(["xdotool", "keyup", name], env=p.env, check=True)

    def file_row(self, k):
        return self.px(self.layout["layout_width"] // 3, 50 + ((k + 0.5) * self.layout["track_row_height"]) / self.s)

    def album_row(self, k, state):
        y = state["scroll"] + 25 + ((k + 0.5) * self.layout["album_row_height"]) / self.s
        return self.px(self.layout["layout_width"] // 3, y)

    def back_to_album_list(self):
        self.player.tap(*self.toolbar_button("left_button_x"))
        return self.player.wait_for(lambda s: s["view"] == ALBUM_LIST and self.settled(s), "the album list")[0]

    def play_from_list(self, row, files, k, path):
        """From the album list of the library: opens its row and plays file row k, which is path."""
        p = self.player
        state, _ = p.capture()
        p.tap(*self.album_row(row, state))
        p.wait_for(lambda s: s["view"] == FILE_LIST and s["files"] == files and self.settled(s),
                   "the file list of album row %d" % row)
        p.tap(*self.file_row(k))
        return p.wait_for(lambda s: s["view"] == NOW_PLAYING and s["current"] == path, "playing " + path)[0]

    def play_from_album(self, album, k):
        """From the album list of the library: plays track k of album, counting the files still there."""
        row = 1 + sorted(os.listdir(self.root)).index(album)
        files = sorted(os.listdir(os.path.join(self.root, album)))
        return self.play_from_list(row, len(files), files.index(TRACKS[k][0]), self.track(album, k))

    def deleted_folder(self):
        """The shown file list's folder disappears; the list still scrolls, taps and goes up."""
        p = self.player
        p.wait_for(lambda s: s["view"] == FILE_LIST and s["files"] == len(TRACKS) and self.settled(s),
                   "the file list of Album B")
        shutil.rmtree(os.path.join(self.root, "Album B"))
        width = self.layout["layout_width"]
        p.drag([self.px(width // 3, y) for y in range(200, 100, -20)])
        p.key("Down")
        p.key("Up")
        # A row of a file that is gone: the now-playing screen with nothing to play, then back.
        p.tap(*self.file_row(1))
        state, _ = p.wait_for(lambda s: s["view"] == NOW_PLAYING, "the now-playing screen of a gone file")
        self.check(state["current"] == self.track("Album B", 1), "a gone row played %r" % state["current"])
        self.check(state["album_tracks"] == 0, "a gone album has tracks")
        p.key("Right")
        p.key("Left")
        p.tap(*self.px(width // 2, self.layout["cover_y"] / self.s + 60))
        # Its track list is empty: it turns, scrolls and takes taps all the same.
        p.tap(*self.px(width - 20, 25))
        p.wait_for(lambda s: s["track_list_shown"] == 1, "the empty track list")
        p.key("Down")
        p.drag([self.px(width // 3, y) for y in range(200, 100, -20)])
        p.tap(*self.px(width // 3, 80))
        p.tap(*self.px(width - 20, 25))
        p.wait_for(lambda s: s["track_list_shown"] == 0, "the cover of a gone album")
        # Swipes to the next and the previous album of the gone files.
        y = self.layout["layout_height"] * 3 // 5
        p.drag([self.px(x, y) for x in range(width - 60, width - 200, -20)])
        p.drag([self.px(x, y) for x in range(60, 200, 20)])
        p.tap(*self.px(20, 25))
        p.wait_for(lambda s: s["view"] == FILE_LIST, "the file list again")
        p.tap(*self.file_row(2))
        p.wait_for(lambda s: s["view"] == NOW_PLAYING, "the now-playing screen again")
        p.tap(*self.px(20, 25))
        p.wait_for(lambda s: s["view"] == FILE_LIST, "the file list once more")
        # Up: the library without the gone album, and another album opens and plays.
        state = self.back_to_album_list()
        self.check(state["folders"] == len(ALBUMS), "the album list has %d rows" % state["folders"])
        # An album that goes while the album list shows it: its row button leads to an empty list.
        shutil.rmtree(os.path.join(self.root, "Album D"))
        p.tap(*self.px(width - 15, state["scroll"] + 25 + (3.5 * self.layout["album_row_height"]) / self.s))
        p.wait_for(lambda s: s["view"] == FILE_LIST and s["files"] == 0 and self.settled(s), "the gone album's list")
        p.tap(*self.file_row(0))
        p.key("Down")
        state = self.back_to_album_list()
        self.check(state["folders"] == len(ALBUMS) - 1, "the album list has %d rows" % state["folders"])
        state = self.play_from_album("Album C", 0)
        self.check(state["paused"] == 0 and state["album_tracks"] == len(TRACKS), "Album C does not play")
        self.alive("the deleted folder")

    def deleted_tracks(self):
        """Tracks deleted while one plays: next, previous and the ends of tracks keep the play order."""
        p = self.player
        p.tap(*self.px(20, 25))
        p.wait_for(lambda s: s["view"] == FILE_LIST, "the file list of Album C")
        self.back_to_album_list()
        # The library's own row: the files of every album that is left, as one play list.
        self.play_from_list(0, 2 * len(TRACKS), 0, self.track("Album A", 0))
        # The playing track and the next one go; the playing one plays on from its open file.
        os.remove(self.track("Album A", 0))
        os.remove(self.track("Album A", 1))
        p.key("Right")
        p.wait_for(lambda s: s["current"] == self.track("Album A", 1) and s["album_track"] == 1, "the gone next track")
        p.key("Right")
        p.wait_for(lambda s: s["current"] == self.track("Album A", 2) and s["album_track"] == 2, "the third track")
        p.key("Left")
        p.wait_for(lambda s: s["current"] == self.track("Album A", 1), "previous onto the gone track")
        # The gone track never moves: the play order goes on by itself to the third track, and after
        # its end to the next album's first.
        p.wait_for(lambda s: s["current"] == self.track("Album A", 2), "past the gone track", timeout=15)
        state, _ = p.wait_for(lambda s: s["current"] == self.track("Album C", 0), "the next album", timeout=15)
        self.check(state["album_track"] == 0 and state["album_tracks"] == len(TRACKS), "the next album's list")
        # The playing track goes and nothing is touched: the next one follows it.
        os.remove(self.track("Album C", 0))
        p.wait_for(lambda s: s["current"] == self.track("Album C", 1) and s["album_track"] == 1,
                   "the track after a gone playing one", timeout=15)
        self.alive("the deleted tracks")

    def stray_pointer_and_keys(self):
        """Pointer events outside the window, releases without presses, key repeats in transitions."""
        p, l = self.player, self.layout
        width, height = l["layout_width"], l["layout_height"]
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", p.window], capture_output=True,
                                  text=True, env=p.env, check=True).stdout
        g = dict(line.split("=", 1) for line in geometry.split())
        left, top = int(g["X"]), int(g["Y"])
        right, bottom = left + int(g["WIDTH"]), top + int(g["HEIGHT"])

        def xdo(*args):
            subprocess.run(["xdotool"] + [str(a) for a in args], env=p.env, check=True)

        # A drag that leaves the window on every side and is let go outside it, on the now-playing screen.
        p.press(*self.px(width // 2, height // 2))
        for x, y in [(right + 50, top + 10), (left + 10, bottom + 50), (0, 0), (right + 200, bottom + 200)]:
            time.sleep(0.03)
            xdo("mousemove", x, y)
        p.release()
        # Releases without a press: outside the window, and inside it after a press outside it.
        xdo("mousemove", right + 30, bottom + 30, "mouseup", 1)
        xdo("mousemove", right + 30, top + 30, "mousedown", 1)
        time.sleep(0.1)
        p.move(*self.px(width // 2, 30))
        p.release()
        p.move(*self.px(width // 2, height // 2))
        p.release()
        self.alive("the stray pointer")
        p.tap(*self.px(width - 20, 25))
        p.wait_for(lambda s: s["track_list_shown"] == 1 and s["dragging"] == 0, "the track list after stray pointer")

        # Key repeats: keys held past the X server's repeat delay while the card turns and the lists slide.
        toggle = self.px(width - 20, 25)
        self.hold_key("Right", lambda: p.tap(*toggle))
        state, _ = p.wait_for(lambda s: s["track_list_shown"] == 0, "the cover after the turn")
        # Wherever the repeats led, the track list is the one of the current track's folder.
        album = os.path.dirname(state["current"])
        self.check(os.path.dirname(album) == self.root, "the repeats led out of the play list")
        self.check(state["album_tracks"] == len(os.listdir(album)), "the track list is not the current album's")
        self.hold_key("Down", lambda: p.tap(*toggle))
        self.hold_key("Down", lambda: (p.tap(*toggle), p.tap(*self.px(20, 25))))
        self.hold_key("Up", lambda: p.tap(*self.toolbar_button("left_button_x")))
        p.wait_for(lambda s: s["view"] == ALBUM_LIST and self.settled(s), "the album list after the slides")
        self.alive("the key repeats")

        # Still usable: an album opens and plays.
        state = self.play_from_album("Album C", 1)
        self.check(state["paused"] == 0, "Album C does not play after the bad input")


def bad_input(args, work, start_player):
    root = os.path.join(work, "library")
    make_library(args.source, root)
    scenario = BadInput(start_player(os.path.join(root, "Album B"), os.path.join(work, "player")), root)
    scenario.deleted_folder()
    scenario.deleted_tracks()
    scenario.stray_pointer_and_keys()


def main():
    return run_scenario("bad input", bad_input)

if __name__ == "__main__":
    sys.exit(main())
