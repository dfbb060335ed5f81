#!/usr/bin/python3
"""How much the viewer's screen of an imported picture looks like the picture.

Both are put in display space: the 320x200 screen seen on a 4:3 monitor,
320x240, with the picture fitted as import fits it. Both are blurred in
linear light as an eye at viewing distance would (a Gaussian of 1.5 screen
pixels) and coded to sRGB, then compared inside the picture's rectangle:
SSIM for the structure, the mean absolute difference in sRGB units (0..255)
for the brightness. The corpus is real footage from Debian packages
(python3-skimage's data, opencv-doc's samples): dark, bright, faces, text.

Prints table rows for bench/run: the default look against today's linear
rule and each fixed setting of --gamma, --levels and --dither, and against
the best fixed setting chosen for each picture alone (an oracle).
Usage: look_measure.py BIN WORK [--table]   (--table: also every picture)
"""
import concurrent.futures
import itertools
import os
import subprocess
import sys

import numpy as np
from PIL import Image
from scipy.ndimage import gaussian_filter
from skimage.metrics import structural_similarity

SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data/"
OPENCV = "/usr/share/doc/opencv-doc/examples/data/"
# (name, file, seconds into a video or None for a still picture)
CORPUS = [
    ("astronaut (face)", SKIMAGE + "astronaut.png", None),
    ("cameraman", SKIMAGE + "camera.png", None),
    ("cat", SKIMAGE + "chelsea.png", None),
    ("cup", SKIMAGE + "coffee.png", None),
    ("rocket", SKIMAGE + "rocket.jpg", None),
    ("text", SKIMAGE + "text.png", None),
    ("page of text", SKIMAGE + "page.png", None),
    ("moon", SKIMAGE + "moon.png", None),
    ("deep field (dark)", SKIMAGE + "hubble_deep_field.jpg", None),
    ("building (bright)", OPENCV + "building.jpg", None),
    ("fruits", OPENCV + "fruits.jpg", None),
    ("football players (faces)", OPENCV + "messi5.jpg", None),
    ("painting", OPENCV + "starry_night.jpg", None),
    ("film clip 2 s (dark, face)", OPENCV + "Megamind.avi", 2),
    ("film clip 4 s", OPENCV + "Megamind.avi", 4),
    ("film clip 6 s", OPENCV + "Megamind.avi", 6),
    ("film clip 8 s", OPENCV + "Megamind.avi", 8),
    ("film clip 10 s", OPENCV + "Megamind.avi", 10),
    ("street scene", OPENCV + "vtest.avi", 2),
    ("tree clip", OPENCV + "tree.avi", 3),
]

DEFAULT = []
TODAY = ["--look", "linear"]
FIXED = [
    ["--look", "linear", "--gamma", gamma, "--levels", levels, "--dither", dither]
    for gamma, levels, dither in itertools.product(["1", "1.5", "2.2"], ["full", "auto"], ["none", "diffusion"])
]

COLUMNS, ROWS, CHUNK_HEIGHT = 80, 50, 1.2  # the default movie fills the screen; a chunk is seen 1.2 times as tall


def to_linear(coded):
    return np.where(coded <= 0.04045, coded / 12.92, ((coded + 0.055) / 1.055) ** 2.4)


def to_srgb(light):
    light = np.clip(light, 0, 1)
    return 255 * np.where(light <= 0.0031308, 12.92 * light, 1.055 * light ** (1 / 2.4) - 0.055)


def picture_light(path):
    rgb = to_linear(np.asarray(Image.open(path).convert("RGB"), float) / 255)
    return rgb @ np.array([0.2126, 0.7152, 0.0722])


def placement(width, height):
    """The chunks the picture covers, as import's --fit fit places it: column, row, columns, rows."""
    shape, frame = width / height, COLUMNS / (ROWS * CHUNK_HEIGHT)
    if shape > frame:
        columns, rows = COLUMNS, min(max(round(COLUMNS / (shape * CHUNK_HEIGHT)), 1), ROWS)
    else:
        columns, rows = min(max(round(ROWS * CHUNK_HEIGHT * shape), 1), COLUMNS), ROWS
    return (COLUMNS - columns) // 2, (ROWS - rows) // 2, columns, rows


def display_space(screen):
    """320x200 screen pixels of linear light onto 320x240 square ones, by area."""
    return np.repeat(screen, 6, axis=0).reshape(240, 5, 320).mean(axis=1)


def compare(screen, source, place):
    column, row, columns, rows = place
    seen = [to_srgb(gaussian_filter(display_space(s), 1.5, mode="nearest")) for s in (screen, source)]
    top, bottom = round(4 * CHUNK_HEIGHT * row), round(4 * CHUNK_HEIGHT * (row + rows))
    a, b = (s[top:bottom, 4 * column : 4 * (column + columns)] for s in seen)
    ssim = structural_similarity(a, b, data_range=255, gaussian_weights=True, sigma=1.5, use_sample_covariance=False)
    return ssim, float(np.abs(a - b).mean())


def source_screen(path):
    light = picture_light(path)
    place = placement(light.shape[1], light.shape[0])
    column, row, columns, rows = place
    fitted = Image.fromarray(light.astype(np.float32), "F").resize((4 * columns, 4 * rows), Image.BOX)
    source = np.zeros((200, 320))
    source[4 * row : 4 * (row + rows), 4 * column : 4 * (column + columns)] = np.asarray(fitted, float)
    return source, place


def screen_of(binary, picture, arguments, stem):
    movie, shot = stem + ".cmv", stem + ".png"
    subprocess.run([binary, "import", "-q", picture, "--hold", "0", "-o", movie, *arguments], check=True)
    subprocess.run([binary, "export", "-q", movie, "--scale", "1", "-o", shot], check=True)
    screen = np.asarray(Image.open(shot).convert("L"), float) / 255  # black and white: light 0 and 1
    os.remove(movie)
    os.remove(shot)
    return screen


def main():
    binary, work = os.path.join(sys.argv[1], "chunkmovie"), sys.argv[2]
    settings = [DEFAULT, TODAY] + FIXED
    pictures = []
    for index, (name, path, seconds) in enumerate(CORPUS):
        if seconds is not None:
            frame = os.path.join(work, "corpus%02d.png" % index)
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", str(seconds), "-i", path, "-frames:v", "1", frame],
                           check=True)
            path = frame
        pictures.append(path)

    def measure(job):
        index, setting = job
        source, place = source_screen(pictures[index])
        stem = os.path.join(work, "look%02d-%02d" % (index, setting))
        return job, compare(screen_of(binary, pictures[index], settings[setting], stem), source, place)

    jobs = list(itertools.product(range(len(pictures)), range(len(settings))))
    results = np.zeros((len(pictures), len(settings), 2))
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for (index, setting), value in pool.map(measure, jobs):
            results[index, setting] = value

    ssim, mae = results[:, :, 0], results[:, :, 1]
    oracle = ssim[:, 2:].max(axis=1)
    default_ssim, default_mae, today_mae = ssim[:, 0].mean(), mae[:, 0].mean(), mae[:, 1].mean()
    count = len(pictures)

    def row(what, ours, peer, ratio, goal):
        print("| %s | %s | %s | %s | %s |" % (what, ours, peer, ratio, goal))

    row("look on %d real pictures: mean SSIM, default vs the best fixed setting per picture" % count,
        "%.4f" % default_ssim, "%.4f" % oracle.mean(), "%.3f" % (default_ssim / oracle.mean()), ">= 1.0")
    row("look: mean absolute error (sRGB units), default vs --look linear (today's default)",
        "%.2f" % default_mae, "%.2f" % today_mae, "%.2f" % (default_mae / today_mae), "<= 1.5")
    for setting, arguments in enumerate(settings[1:], start=1):
        row("look: mean SSIM / error, default vs %s" % " ".join(arguments),
            "%.4f / %.2f" % (default_ssim, default_mae), "%.4f / %.2f" % (ssim[:, setting].mean(), mae[:, setting].mean()),
            "%.3f / %.2f" % (default_ssim / ssim[:, setting].mean(), default_mae / mae[:, setting].mean()),
            "(SSIM higher is better, error lower)")
    if "--table" in sys.argv:
        print()
        print("| picture | default SSIM / error | linear SSIM / error | best fixed SSIM (setting) |")
        print("|---|---|---|---|")
        for index, (name, _, _) in enumerate(CORPUS):
            best = 2 + int(ssim[index, 2:].argmax())
            print("| %s | %.3f / %.1f | %.3f / %.1f | %.3f (%s) |" % (
                name, ssim[index, 0], mae[index, 0], ssim[index, 1], mae[index, 1], ssim[index, best],
                " ".join(settings[best][2:])))


if __name__ == "__main__":
    main()
