"""End-to-end test of the formats of a real library: an Opus album and an M4A album (played through
their plug-ins) are listed, browsed and played, track after track; each album's picture lives inside
its tracks (Opus METADATA_BLOCK_PICTURE, MPEG-4 covr, ID3v2 APIC, FLAC PICTURE, Ogg Vorbis
METADATA_BLOCK_PICTURE), and the now-playing screen shows it. All files are made here with sox,
opusenc, ffmpeg and vorbiscomment."""

import base64
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bad_input import BadInput  # noqa: E402
from player_driver import DriverError, run_scenario  # noqa: E402
from player_tour import ALBUM_LIST, FILE_LIST, NOW_PLAYING  # noqa: E402

WM_CLOSE = 0x0010
# Album, extension, the picture's colour and label. The list shows them in name order.
ALBUMS = [
    ("Covers FLAC", "flac", (230, 200, 40), "FLAC"),
    ("Covers MP3", "mp3", (40, 80, 220), "MP3"),
    ("Covers Ogg", "ogg", (200, 40, 200), "OGG"),
    ("M4A Album", "m4a", (40, 180, 60), "M4A"),
    ("Opus Album", "opus", (220, 40, 40), "OPUS"),
]
TRACKS = ["1 First", "2 Second"]


def run(command, **kwargs):
    subprocess.run(command, shell=True, check=True, capture_output=True, **kwargs)


def make_cover(path, colour, label):
    """A square picture of one colour with its label near the bottom, as a JPEG."""
    rgb = "rgb:%02x/%02x/%02x" % colour
    run("pbmtext -builtin fixed '%s' | pnmscale 6 | pnmpad -white -halign 0.5 -valign 0.85 -width 300 "
        "-height 300 | ppmchange white '%s' black white | cjpeg -quality 92 > '%s'" % (label, rgb, path))


def picture_block(jpeg):
    """A FLAC picture block of a front cover, as METADATA_BLOCK_PICTURE carries it in base64."""
    data = open(jpeg, "rb").read()
    mime = b"image/jpeg"
    return struct.pack(">II", 3, len(mime)) + mime + struct.pack(">IIIIII", 0, 0, 0, 0, 0, len(data)) + data


def make_track(folder, name, extension, cover, album, title, number):
    wav = os.path.join(folder, name + ".wav")
    out = os.path.join(folder, name + "." + extension)
    # Twenty seconds, so that the track plays on while the screen is looked at.
    run("sox -n -r 44100 -c 2 -b 16 '%s' synth 20 sine %d vol 0.3" % (wav, 330 + 110 * number))
    meta = "-metadata title='%s' -metadata artist='Zeplo Tests' -metadata album='%s' -metadata track=%d" % (
        title, album, number)
    with_cover = "ffmpeg -v error -y -i '%s' -i '%s' -map 0 -map 1 -c:v copy %s " % (wav, cover, meta)
    if extension == "opus":
        run("opusenc --quiet --title '%s' --artist 'Zeplo Tests' --album '%s' --tracknumber %d --picture '%s' "
            "'%s' '%s'" % (title, album, number, cover, wav, out))
    elif extension == "m4a":
        run(with_cover + "-c:a aac -disposition:v attached_pic '%s'" % out)
    elif extension == "mp3":
        run(with_cover + "-c:a libmp3lame -metadata:s:v comment='Cover (front)' '%s'" % out)
    elif extension == "flac":
        run(with_cover + "-c:a flac -disposition:v attached_pic '%s'" % out)
    else:
        run("ffmpeg -v error -y -i '%s' %s -c:a libvorbis '%s'" % (wav, meta, out))
        block = base64.b64encode(picture_block(cover)).decode()
        run("vorbiscomment -a -t 'METADATA_BLOCK_PICTURE=%s' '%s'" % (block, out))
    os.remove(wav)


def make_library(root):
    for album, extension, colour, label in ALBUMS:
        folder = os.path.join(root, album)
        os.makedirs(folder)
        cover = os.path.join(root, label + ".jpg")  # outside the album: only the tracks hold it
        make_cover(cover, colour, label)
        for number, track in enumerate(TRACKS, 1):
            make_track(folder, track, extension, cover, album, "%s %d" % (album, number), number)


class FormatAlbums(BadInput):
    def cover_colour(self, shot):
        """The colour in the middle of the large cover, above its label and below the top bar."""
        _, _, rows = shot.image
        l = self.layout
        x = l["screen_width"] // 2
        y = l["cover_y"] + (l["bottom_bar_top"] * self.s - l["cover_y"]) * 2 // 5
        return rows[y][x]

    def check_colour(self, shot, expected, what):
        got = self.cover_colour(shot)
        self.check(all(abs(a - b) <= 24 for a, b in zip(got, expected)),
                   "%s: the cover shows %s, not %s" % (what, got, expected))

    def play_album(self, row, album, extension, colour, label):
        p = self.player
        path = os.path.join(self.root, album, TRACKS[0] + "." + extension)
        self.play_from_list(row, len(TRACKS), 0, path)
        state, playing = p.wait_for(lambda s: s["track_loaded"] == 1 and s["paused"] == 0, "playing " + path)
        self.check_colour(playing, colour, album)
        self.shoot("cover-" + label.lower(), playing)
        # The track goes on playing (a track that cannot play is passed over at once).
        state, _ = p.capture()
        self.check(state["current"] == path and state["album_tracks"] == len(TRACKS), "%s did not play" % path)
        return state

    def run(self):
        p = self.player
        # Started in the M4A album: its files are listed by the extension the FFmpeg plug-in declares.
        p.wait_for(lambda s: s["view"] == FILE_LIST and s["files"] == len(TRACKS) and self.settled(s),
                   "the M4A album's files")
        state = self.back_to_album_list()
        self.check(state["folders"] == len(ALBUMS) + 1, "the album list holds %d rows" % state["folders"])
        for row, (album, extension, colour, label) in enumerate(ALBUMS, 1):
            self.play_album(row, album, extension, colour, label)
            if extension in ("opus", "m4a"):
                # The next track of the album plays as well.
                p.key("Right")
                second = os.path.join(self.root, album, TRACKS[1] + "." + extension)
                p.wait_for(lambda s: s["current"] == second and s["album_track"] == 1 and s["paused"] == 0,
                           "the second track of " + album)
            p.tap(*self.px(20, 25))
            p.wait_for(lambda s: s["view"] == FILE_LIST, "the file list of " + album)
            self.back_to_album_list()
        p.post(WM_CLOSE)
        p.wait_exit()


def scenario(args, work, start_player):
    root = os.path.join(work, "library")
    make_library(root)
    for plugin in ("zeplo-opus.so", "zeplo-ffmpeg.so"):
        if not os.path.exists(os.path.join(args.build, plugin)):
            raise DriverError(plugin + " is not built")
    player = start_player(os.path.join(root, "M4A Album"), os.path.join(work, "player"))
    shots = args.shots
    if shots is not None:
        os.makedirs(shots, exist_ok=True)
    tour = FormatAlbums(player, root)
    tour.shots = shots
    tour.run()


def arguments(parser):
    parser.add_argument("--shots", help="save the named screenshots here")


def main():
    return run_scenario("format albums", scenario, arguments)


if __name__ == "__main__":
    sys.exit(main())
