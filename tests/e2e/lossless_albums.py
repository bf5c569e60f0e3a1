"""A FLAC album and a WAV album in the real player: listed in the file list of the folder that holds
them (the FLAC plug-in declares its files), browsed with the next-track key from one album into the
other, and played."""

import os
import subprocess

from player_driver import DriverError

FILE_LIST, NOW_PLAYING = 1, 2


def make_lossless_albums(folder):
    """Two albums of two three-second tracks each, one as FLAC and one as WAV."""
    for album, extension in (("FLAC Album", "flac"), ("WAV Album", "wav")):
        os.makedirs(os.path.join(folder, album), exist_ok=True)
        for track, pitch in ((1, 440), (2, 550)):
            path = os.path.join(folder, album, "%02d Tone.%s" % (track, extension))
            if not os.path.exists(path):
                subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "3", "sine",
                                str(pitch), "vol", "0.3"], check=True)
    return folder


def play_lossless_albums(player):
    # Faded in, with the worker's rows drawn: a tap while the list fades in is not taken.
    state, _ = player.wait_for(lambda s: s["view"] == FILE_LIST and s["list_rows_drawn"] == 1 and
                               s["toolbar_opacity"] == 25, "the file list")
    if state["files"] != 4:
        raise DriverError("the file list holds %d files, not the 2 FLAC and 2 WAV tracks" % state["files"])
    scale = state["scale"]
    # The first row: the FLAC album's first track.
    player.tap(state["layout_width"] // 3 * scale, int((50 + 0.5 * state["track_row_height"] / scale) * scale))
    state, _ = player.wait_for(lambda s: s["view"] == NOW_PLAYING and s["track_loaded"] == 1, "the FLAC track")
    if not state["current"].endswith("01 Tone.flac") or state["album_tracks"] != 2 or state["paused"] != 0:
        raise DriverError("not the FLAC album's first track playing: %s" % state["current"])
    player.key("Right")
    player.wait_for(lambda s: s["current"].endswith("02 Tone.flac") and s["album_track"] == 1, "the next FLAC track")
    # Past the album's end: the WAV album, its track list built anew.
    player.key("Right")
    state, _ = player.wait_for(lambda s: s["current"].endswith("01 Tone.wav"), "the WAV album")
    if state["album_tracks"] != 2 or state["album_track"] != 0 or state["paused"] != 0:
        raise DriverError("the WAV album is not playing from its first track")
