"""The walk through the player that the end-to-end test asserts on and the screenshots are taken
from: lists, an album, a track, the now-playing screen with its overlay, the card turn, a swipe to
the next album, the volume knob, back to the lists, and out through the quit question."""

import os
import shutil
import time

from player_driver import DriverError, distinct_colours, region_differs

ALBUM_LIST, FILE_LIST, NOW_PLAYING = 0, 1, 2


class Tour:
    def __init__(self, player, shots=None):
        self.player = player
        self.shots = shots  # a folder for the named screenshots, or None
        state, _ = player.capture()
        self.s = state["scale"]
        self.layout = state

    def px(self, layout_x, layout_y):
        return int(layout_x * self.s), int(layout_y * self.s)

    def shoot(self, name, shot, presented=False):
        """A named picture: the window as the X server shows it, a frame a person sees, or, with
        presented, the capture of a frame as the player presented it (the card turn's middle)."""
        if self.shots is None:
            return
        target = os.path.join(self.shots, name + ".png")
        if presented:
            shutil.copyfile(shot.path, target)
        else:
            self.player.grab(target)

    def check(self, condition, what):
        if not condition:
            raise DriverError(what)

    @staticmethod
    def settled(state):
        """Faded in, with the worker's rows drawn."""
        return state["toolbar_opacity"] == 25 and state["list_rows_drawn"] == 1

    def toolbar_button(self, key):
        l = self.layout
        return self.px(l[key] + l["button_width"] // 2, l["toolbar_button_top"] + l["button_height"] // 2)

    def wait_still(self, what):
        """Until a fling or bounce has come to rest: two captures with the same offset."""
        previous = None
        deadline = time.time() + 10
        while True:
            state, shot = self.player.capture()
            if previous is not None and state["scroll"] == previous:
                return state, shot
            if time.time() > deadline:
                raise DriverError(what + " never came to rest")
            previous = state["scroll"]
            time.sleep(0.1)

    def run(self):
        p, l = self.player, self.layout
        width, height = l["layout_width"], l["layout_height"]

        # Start: the file list of the folder given, faded in.
        state, file_list = p.wait_for(lambda s: s["view"] == FILE_LIST and s["files"] > 0 and self.settled(s),
                                      "the file list")
        if self.shots is not None:
            # The pictures show the screens at rest, after the start's version line has slid away.
            state, file_list = p.wait_for(lambda s: s["version_x"] <= -s["half_width"], "the version line",
                                          timeout=40)
        self.shoot("file-list", file_list)

        # Back: the album list of the folder.
        p.tap(*self.toolbar_button("left_button_x"))
        state, album_list = p.wait_for(lambda s: s["view"] == ALBUM_LIST and s["folders"] > 1 and self.settled(s), "the album list")
        self.check(region_differs(file_list, album_list, (0, 40 * self.s, width * self.s, 150 * self.s)),
                   "the album list looks like the file list")
        self.shoot("album-list", album_list)

        # Scroll the album list with a slow drag, which leaves no fling behind.
        if state["scroll_limit"] < 0:
            x = width // 3
            p.drag([self.px(x, y) for y in range(200, 120, -10)], step_pause=0.03, hold_end=0.3)
            state, _ = self.wait_still("the album list")
            self.check(state["scroll"] < 0, "the drag did not scroll the album list")
            # Back to the top by as much, so that the rows are where they were.
            back = list(range(120, 120 - state["scroll"], 10)) + [120 - state["scroll"]]
            p.drag([self.px(x, y) for y in back], step_pause=0.03, hold_end=0.3)
            state, _ = self.wait_still("the album list")
            # At its top, or a few units past it: a pull too small to give a bounce step stays.
            self.check(0 <= state["scroll"] < 10, "the list did not come back to its top: %d" % state["scroll"])

        # Open the first album (left of its row button): its file list.
        row_y = state["scroll"] + 25 + (1.5 * l["album_row_height"]) / self.s
        p.tap(*self.px(width // 3, row_y))
        state, _ = p.wait_for(lambda s: s["view"] == FILE_LIST and s["files"] > 0, "the album's files")

        # Start its first track: the now-playing screen.
        row_y = 50 + (0.5 * l["track_row_height"]) / self.s
        p.tap(*self.px(width // 3, row_y))
        state, playing = p.wait_for(lambda s: s["view"] == NOW_PLAYING and s["track_loaded"] == 1,
                                    "the now-playing screen")
        self.check(state["paused"] == 0 and state["current"] != "", "the track is not playing")
        cover = (width // 4 * self.s, l["cover_y"] + 10 * self.s, width * 3 // 4 * self.s, l["cover_y"] + 60 * self.s)
        self.check(distinct_colours(playing, cover) > 8, "no cover is shown")
        first_album = os.path.dirname(state["current"])

        # A tap on the cover: the information overlay fades in.
        p.tap(*self.px(width // 2, l["cover_y"] / self.s + 60))
        state, overlay = p.wait_for(lambda s: s["info_overlay_opacity"] == 30, "the info overlay")
        self.check(region_differs(playing, overlay, (0, 30 * self.s, width * self.s, 110 * self.s), 0.02),
                   "the overlay shows nothing")
        self.shoot("now-playing-info", overlay)

        # The list button: the card turns to the track list; its middle frame is captured.
        armed = p.arm_transition_capture()
        p.tap(*self.px(width - 20, 25))
        state, track_list = p.wait_for(lambda s: s["track_list_shown"] == 1, "the track list")
        _, halfway = p.collect(armed)
        middle = (0, 60 * self.s, width * self.s, (height - 60) * self.s)
        self.check(region_differs(halfway, overlay, middle) and region_differs(halfway, track_list, middle),
                   "the turn's middle frame is neither side")
        self.shoot("track-list", track_list)
        self.shoot("flip-halfway", halfway, presented=True)

        # And back to the cover.
        p.tap(*self.px(width - 20, 25))
        p.wait_for(lambda s: s["track_list_shown"] == 0, "the cover")

        # A swipe of 120 units to the left, clear of the overlay's toggles: the next album (each 90
        # units skip one, so a longer one would pass it).
        y = height * 3 // 5
        p.drag([self.px(x, y) for x in range(width - 60, width - 200, -20)], step_pause=0.02)
        state, _ = p.wait_for(lambda s: os.path.dirname(s["current"]) != first_album, "the next album")

        # The keys of the now-playing screen: Return pauses and plays, Right goes to the next track.
        p.key("Return")
        state, _ = p.wait_for(lambda s: s["paused"] == 1, "the pause key")
        p.key("Return")
        state, _ = p.wait_for(lambda s: s["paused"] == 0, "the play key")
        track = state["album_track"]
        p.key("Right")
        p.wait_for(lambda s: s["album_track"] == track + 1, "the next-track key")

        # The volume knob, dragged past both ends of its bar.
        state, _ = p.capture()
        knob = (state["volume_knob_x"] + state["volume_knob_width"] // 2,
                l["volume_knob_y"] + state["volume_knob_height"] // 2)
        bar_start, bar_end = l["volume_bar_x"], l["volume_bar_x"] + l["volume_bar_width"]
        p.drag([self.px(*knob), self.px(knob[0] - 10, knob[1]), self.px(bar_start - 20, knob[1])])
        p.wait_for(lambda s: s["volume"] == 0, "volume 0")
        state, _ = p.capture()
        knob = (state["volume_knob_x"] + state["volume_knob_width"] // 2, knob[1])
        p.drag([self.px(*knob), self.px(knob[0] + 10, knob[1]), self.px(bar_end + 20, knob[1])])
        p.wait_for(lambda s: s["volume"] == 255, "volume 255")

        # The back button: the file list again.
        p.tap(*self.px(20, 25))
        p.wait_for(lambda s: s["view"] == FILE_LIST, "the file list after now-playing")

        # Quit, through the question.
        p.tap(*self.toolbar_button("right_button_x"))
        state, question = p.wait_for(lambda s: s["quit_question"] == 3 and self.settled(s), "the quit question")
        self.shoot("quit-question", question)
        p.tap(*self.toolbar_button("ok_button_x"))
        code = p.wait_exit()
        self.check(code == 0, "the player ended with %d" % code)
