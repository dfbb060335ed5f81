#!/usr/bin/env python3
"""How far chunkmovie play's sound is from its pictures, measured.

A clip of 12 s flashes white for a tenth of a second at every whole second,
and its sound beeps at the same moments. play runs it on a pseudo-terminal
(half blocks, so a white frame is plain in what it writes) with SDL's disk
audio driver, which writes the sound into a file at the pace a device would
play it. The moment a flash is drawn is when its bytes reach the terminal;
the moment a beep is heard is when the file grows past its first sample.
After 3.5 s the right arrow seeks 5 s on. Prints the offset (sound minus
picture, in ms) of the first flash and of the first flash after the seek.

    play_sync.py CHUNKMOVIE WORK_DIR
"""
import fcntl
import os
import pty
import select
import struct
import subprocess
import sys
import termios
import threading
import time

RATE = 48000  # what play asks the device for; the disk driver gives it
FRAME_BYTES = 4  # 16-bit stereo


def make_clip(path):
    flash = "lt(mod(t\\,1)\\,0.1)"
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y",
         "-f", "lavfi", "-i", f"color=black:s=320x180:r=30:d=12,drawbox=c=white:t=fill:enable='{flash}'",
         "-f", "lavfi", "-i", f"sine=f=1000:d=12,volume=0:enable='not({flash})'",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path],
        check=True)


def main():
    program, work = sys.argv[1], sys.argv[2]
    clip = os.path.join(work, "sync.mp4")
    sound = os.path.join(work, "sync.raw")
    make_clip(clip)
    if os.path.exists(sound):
        os.remove(sound)
    environment = dict(os.environ, CHUNKMOVIE_SCREEN="terminal", CHUNKMOVIE_TERMINAL="blocks",
                       SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound)
    pid, terminal = pty.fork()
    if pid == 0:
        os.execve(program, [program, "play", clip], environment)
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 640, 384))
    start = time.monotonic()
    flashes, growth = [], []  # (time, ...) of white pictures drawn; (time, size) of the sound file
    white = b"255;255;255"
    lit = False

    def watch_file():
        last = -1
        while time.monotonic() - start < 14:
            size = os.path.getsize(sound) if os.path.exists(sound) else 0
            if size != last:
                growth.append((time.monotonic(), size))
                last = size
            time.sleep(0.0005)

    watcher = threading.Thread(target=watch_file)
    watcher.start()
    seek_at = None
    while time.monotonic() - start < 13:
        ready, _, _ = select.select([terminal], [], [], 0.005)
        if ready:
            try:
                data = os.read(terminal, 1 << 16)
            except OSError:
                break
            now = time.monotonic()
            # A white picture sets white paper; the black one after it black paper.
            if white in data and not lit:
                flashes.append(now)
                lit = True
            elif white not in data and b"48;2;0;0;0m" in data:
                lit = False
        if seek_at is None and time.monotonic() - start > 3.5:
            os.write(terminal, b"\x1b[C")
            seek_at = time.monotonic()
    os.write(terminal, b"q")
    watcher.join()
    os.waitpid(pid, 0)

    samples = open(sound, "rb").read()
    values = struct.unpack("<%dh" % (len(samples) // 2), samples[: len(samples) // 2 * 2])
    beeps, quiet = [], RATE  # sample frames of beep onsets, after a quiet spell
    for frame in range(len(values) // 2):
        loud = abs(values[2 * frame]) > 2000
        if loud and quiet > RATE // 4:
            beeps.append(frame)
        quiet = 0 if loud else quiet + 1

    def heard(frame):  # when the file grew past the frame, plus its place in the block written
        offset = frame * FRAME_BYTES
        previous = (start, 0)
        for moment, size in growth:
            if size > offset:
                return moment + (offset - previous[1]) / FRAME_BYTES / RATE
            previous = (moment, size)
        return None

    heard_at = [heard(b) for b in beeps]
    pairs = []
    for shown in flashes:
        near = min((h for h in heard_at if h is not None), key=lambda h: abs(h - shown), default=None)
        if near is not None and abs(near - shown) < 0.4:
            pairs.append((shown, (near - shown) * 1000))
    first = pairs[0][1] if pairs else None
    after = next((p[1] for p in pairs if seek_at and p[0] > seek_at), None)
    print("flashes %d beeps %d pairs %d" % (len(flashes), len(beeps), len(pairs)))
    print("offsets (ms): " + " ".join("%.1f" % p[1] for p in pairs))
    print("start %s after-seek %s" % ("%.1f" % first if first is not None else "-",
                                      "%.1f" % after if after is not None else "-"))


if __name__ == "__main__":
    main()
