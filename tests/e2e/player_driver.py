"""Drives the real player as a person does: a private X server (Xvfb), pointer and key events sent
through it with xdotool, and the player's own screen and state captures asked for with zeplo-post.
Every wait polls the player's state or its pixels; a sleep alone proves nothing."""

import argparse
import os
import shutil
import struct
import subprocess
import tempfile
import time
import traceback
import zlib

CAPTURE_MESSAGE = 0x8FF1


class DriverError(Exception):
    pass


def read_png(path):
    """Width, height and rows of (r, g, b) tuples of an 8-bit RGB or RGBA PNG, not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise DriverError(path + ": not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise DriverError(path + ": unexpected PNG format")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + left) & 0xFF
            elif filt == 2:
                line[i] = (line[i] + up) & 0xFF
            elif filt == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif filt == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class Screenshot:
    """A captured PNG, decoded when its pixels are first asked for."""

    def __init__(self, path):
        self.path = path
        self._image = None

    @property
    def image(self):
        if self._image is None:
            self._image = read_png(self.path)
        return self._image


def region_differs(a, b, box, at_least=0.05):
    """Whether more than at_least of the pixels in box (x1, y1, x2, y2) differ between two images."""
    x1, y1, x2, y2 = box
    a, b = a.image[2], b.image[2]
    differing = sum(1 for y in range(y1, y2) for x in range(x1, x2) if a[y][x] != b[y][x])
    return differing > at_least * (x2 - x1) * (y2 - y1)


def distinct_colours(image, box):
    x1, y1, x2, y2 = box
    rows = image.image[2]
    return len({rows[y][x] for y in range(y1, y2) for x in range(x1, x2)})


class Player:
    """One run of the player in the current X server (DISPLAY), in a private home and runtime folder."""

    def __init__(self, build, folder, screen, work):
        self.build = build
        self.work = work
        self.capture_dir = os.path.join(work, "capture")
        os.makedirs(self.capture_dir, exist_ok=True)
        runtime = os.path.join(work, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(work, "home"),
            "XDG_CONFIG_HOME": os.path.join(work, "home", ".config"),
            "XDG_RUNTIME_DIR": runtime,
            "ZEPLO_CAPTURE_DIR": self.capture_dir,
            "SDL_AUDIODRIVER": "dummy",
        })
        os.makedirs(self.env["HOME"], exist_ok=True)
        self.serial = 0
        log = open(os.path.join(work, "player.log"), "w")
        self.process = subprocess.Popen([os.path.join(build, "zeplo"), "--screen", screen, folder],
                                        env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self.window = self._find_window()

    def _find_window(self):
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise DriverError("the player ended at start with %d" % self.process.returncode)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zeplo$"],
                                   capture_output=True, text=True, env=self.env)
            ids = found.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        raise DriverError("no player window appeared")

    def grab(self, path):
        """The window as the X server shows it now, a frame a person sees, as a PNG."""
        found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], capture_output=True,
                               text=True, env=self.env, check=True).stdout
        geometry = dict(line.split("=", 1) for line in found.split())
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
                        "%sx%s" % (geometry["WIDTH"], geometry["HEIGHT"]), "-i",
                        "%s+%s,%s" % (self.env["DISPLAY"], geometry["X"], geometry["Y"]), "-frames:v", "1",
                        path], env=self.env, check=True, capture_output=True)

    def post(self, message, wparam=0, lparam=0):
        subprocess.run([os.path.join(self.build, "zeplo-post"), "Zeplo", hex(message), str(wparam),
                        str(lparam)], env=self.env, check=True, capture_output=True)

    def capture(self, timeout=10):
        """The player's state and screen as it is now: ({key: value}, Screenshot)."""
        self.serial += 1
        self.post(CAPTURE_MESSAGE, self.serial)
        return self._collect(self.serial, timeout)

    def arm_transition_capture(self):
        """Asks for the middle frame of the next card turn; returns its number for collect()."""
        self.serial += 1
        armed = self.serial
        self.post(CAPTURE_MESSAGE, armed, 1)
        self.capture()  # answered after the arming, so the arming has been seen
        return armed

    def _collect(self, serial, timeout=10):
        state_path = os.path.join(self.capture_dir, "state-%d.txt" % serial)
        png_path = os.path.join(self.capture_dir, "screen-%d.png" % serial)
        deadline = time.time() + timeout
        while not (os.path.exists(state_path) and os.path.exists(png_path)):
            if time.time() > deadline or self.process.poll() is not None:
                raise DriverError("no capture %d" % serial)
            time.sleep(0.05)
        state = {}
        with open(state_path) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                state[key] = int(value) if value.lstrip("-").isdigit() else value
        return state, Screenshot(png_path)

    def collect(self, serial, timeout=10):
        return self._collect(serial, timeout)

    def wait_for(self, predicate, what, timeout=10):
        """Captures until predicate(state) holds; the last capture."""
        deadline = time.time() + timeout
        while True:
            state, image = self.capture()
            if predicate(state):
                return state, image
            if time.time() > deadline:
                raise DriverError("timed out waiting for " + what + ": " + repr(state))
            time.sleep(0.05)

    # Pointer and keys, in window pixels, through the X server.
    def _xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    def press(self, x, y):
        self._xdotool("mousemove", "--window", self.window, x, y, "mousedown", 1)

    def move(self, x, y):
        self._xdotool("mousemove", "--window", self.window, x, y)

    def release(self):
        self._xdotool("mouseup", 1)

    def tap(self, x, y, hold=0.12):
        # A tap is a press held more than 60 ms that does not travel.
        self.press(x, y)
        time.sleep(hold)
        self.release()

    def drag(self, points, step_pause=0.02, hold_end=0.0):
        self.press(*points[0])
        for x, y in points[1:]:
            time.sleep(step_pause)
            self.move(x, y)
        time.sleep(hold_end)
        self.release()

    def key(self, name):
        self._xdotool("key", "--window", self.window, name)

    def wait_exit(self, timeout=15):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise DriverError("the player did not end")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def make_demo_library(source, target):
    """The demo library of the source tree, built once into target."""
    if not os.path.isdir(target) or not os.listdir(target):
        subprocess.run([os.path.join(source, "tools/demo/make-demo-library.sh"), target], check=True,
                       capture_output=True)
    return target


def temporary_folder():
    return tempfile.mkdtemp(prefix="zeplo-e2e-", dir=os.environ.get("TMPDIR"))


def remove_folder(path):
    shutil.rmtree(path, ignore_errors=True)


def run_scenario(name, scenario, add_arguments=None):
    """The frame of every end-to-end script: its arguments (--source, --build, --screen and the script's
    own), a fresh work folder, and scenario(args, work, start_player) run in it. start_player(folder,
    player_work) starts a Player and keeps it, so that whatever happens it is stopped, its log is shown when
    the scenario fails, and the work folder goes. Returns the process exit code."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--screen", default="240x320")
    if add_arguments is not None:
        add_arguments(parser)
    args = parser.parse_args()
    work = temporary_folder()
    players = []

    def start_player(folder, player_work):
        players.append(Player(args.build, folder, args.screen, player_work))
        return players[-1]

    try:
        scenario(args, work, start_player)
        print("%s at %s: passed" % (name, args.screen))
        return 0
    except Exception:
        traceback.print_exc()
        for player in players:
            log = os.path.join(player.work, "player.log")
            if os.path.exists(log):
                print("--- player log ---\n" + open(log).read())
        return 1
    finally:
        for player in players:
            player.stop()
        remove_folder(work)
