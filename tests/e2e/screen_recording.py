"""The player's window recorded at 60 frames a second with ffmpeg's x11grab, as a person would see it:
which frames differ from the one before, and how far the picture moved between them."""

import hashlib
import os
import subprocess
import time

from player_driver import DriverError

FRAME_RATE = 60


def window_box(player):
    """The window's position and size on the X screen: (x, y, width, height)."""
    found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", player.window], capture_output=True,
                           text=True, env=player.env, check=True).stdout
    geometry = dict(line.split("=", 1) for line in found.split())
    return int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]), int(geometry["HEIGHT"])


class Recording:
    """A recording of the box (x1, y1, x2, y2) of the player's window, from entering the block to
    leaving it. frames holds each frame as the hashes of its pixel rows."""

    def __init__(self, player, box, path):
        self.player = player
        self.path = path
        wx, wy, _, _ = window_box(player)
        x1, y1, x2, y2 = box
        self.width, self.height = x2 - x1, y2 - y1
        self.origin = (wx + x1, wy + y1)
        self.frames = []
        self.process = None

    def __enter__(self):
        if os.path.exists(self.path):
            os.remove(self.path)  # the frames written are counted from this file's size
        display = os.environ["DISPLAY"]
        self.process = subprocess.Popen(
            ["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", str(FRAME_RATE), "-video_size",
             "%dx%d" % (self.width, self.height), "-i", "%s+%d,%d" % (display, *self.origin), "-f", "rawvideo",
             "-pix_fmt", "rgb24", "-y", self.path], stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        self._wait_for(lambda: self._frames_written() >= 5, "the recording to start")
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.process.communicate(b"q", timeout=20)
        if self.process.returncode != 0:
            raise DriverError("ffmpeg ended with %s" % self.process.returncode)
        self.frames = self._read_frames()

    def wait_until_still(self, seconds=0.5, timeout=10):
        """Until the last `seconds` of the recording show no change."""
        quiet = int(seconds * FRAME_RATE)

        def still():
            frames = self._read_frames()
            return len(frames) > quiet and all(f == frames[-1] for f in frames[-quiet:])

        self._wait_for(still, "the picture to rest", timeout)

    def changes(self):
        """Indices of the frames that differ from the frame before."""
        return [i for i in range(1, len(self.frames)) if self.frames[i] != self.frames[i - 1]]

    def shifts(self):
        """For each frame, how many pixels the picture moved up since the frame before (0 for the first),
        from the rows both frames show, each found by its pixels."""
        moved = [0]
        for previous, current in zip(self.frames, self.frames[1:]):
            rows = {}
            for y, row in enumerate(previous):
                rows.setdefault(row, []).append(y)
            votes = {}
            for y, row in enumerate(current):
                seen = rows.get(row)
                if seen is not None and len(seen) == 1:
                    votes[seen[0] - y] = votes.get(seen[0] - y, 0) + 1
            moved.append(max(votes, key=votes.get) if votes else 0)
        return moved

    def _frame_bytes(self):
        return self.width * self.height * 3

    def _frames_written(self):
        return os.path.getsize(self.path) // self._frame_bytes() if os.path.exists(self.path) else 0

    def _read_frames(self):
        size, stride = self._frame_bytes(), self.width * 3
        with open(self.path, "rb") as f:
            data = f.read()
        return [[hashlib.md5(data[at + y * stride:at + (y + 1) * stride]).digest() for y in range(self.height)]
                for at in range(0, len(data) - size + 1, size)]

    def _wait_for(self, condition, what, timeout=10):
        deadline = time.time() + timeout
        while not condition():
            if time.time() > deadline or self.process.poll() is not None:
                raise DriverError("timed out waiting for " + what)
            time.sleep(0.05)


def moving_rate(changes, shifts, unit):
    """Distinct frames a second while a list moves faster than a layout unit a frame: from the first change
    to the last frame whose three-frame average move is more than a unit. Slower, a list that comes to rest
    moves a unit only every other frame or less, and a frame that repeats the one before misses nothing."""
    if not changes:
        return 0.0, 0
    first = changes[0]
    last = first
    for i in range(first + 2, len(shifts)):
        if sum(abs(d) for d in shifts[i - 2:i + 1]) > 3 * unit:
            last = i
    span = last - first + 1
    distinct = sum(1 for i in changes if first <= i <= last)
    return distinct * float(FRAME_RATE) / span, span
