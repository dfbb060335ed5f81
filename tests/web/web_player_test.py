"""The web player in a real browser, headless, against chunkplay itself.

    web_player_test.py BUILD_DIR SOURCE_DIR chromium|firefox

The page's clock is the test's (ChunkMovie.clock), so each screen is read
back from the canvas at chosen moments and compared, pixel for pixel, with
the screen the viewer shows at that retrace on the fake platform (the
played_screens program): for every frame of the sample movie, in both
pattern types and in fast output, from a CMV and from a PMV. Then seeking,
loops, speed, the start time and the poster land where they say; the
controls and real key presses work; and the page `chunkmovie export` writes
opens from a file, plays at once and shows the viewer's screens, and plays
its sound track in step: with the movie, paused with it, sought with it, at
its speed and again with every pass. Last, the GIF `chunkmovie export` writes
shows the viewer's screens for the viewer's times in the browser's own
decoder, frame by frame.

Ends with 77 (skipped) and the reason when the browser is not installed.
"""

import base64
import json
import os
import subprocess
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402

RATE = 70.086
SCREEN = 320 * 200

BUILD, SOURCE, BROWSER = (sys.argv[1:4] + [None] * 3)[:3]
BIN = os.path.join(BUILD or "", "bin")

# Read in the page: the canvas as one bit a pixel (white 1, row after row,
# the first pixel in the highest bit), in base64, and the count of pixels
# that are neither black nor white (smoothed or tinted).
HELPERS = r"""
window.screenBits = (player) => {
  const data = player.canvas.getContext("2d").getImageData(0, 0, 320, 200).data;
  const bits = new Uint8Array(8000);
  let impure = 0;
  for (let i = 0; i < 64000; i++) {
    const [r, g, b, a] = [data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]];
    if (a !== 255 || r !== g || g !== b || (r !== 0 && r !== 255)) impure++;
    if (r === 255) bits[i >> 3] |= 0x80 >> (i & 7);
  }
  return [btoa(String.fromCharCode.apply(null, bits)), impure];
};

// Every frame of a GIF as the browser's decoder composes it, each read as
// screenBits reads a canvas, at `scale` output pixels a screen pixel each way
// (a pixel unlike the first of its block counts as impure), with its
// duration in microseconds.
window.gifScreens = async (url, scale) => {
  const [width, height] = [320 * scale, 200 * scale];
  const decoder = new ImageDecoder({data: await (await fetch(url)).arrayBuffer(), type: "image/gif"});
  await decoder.tracks.ready;
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext("2d", {willReadFrequently: true});
  const frames = [];
  for (let frame = 0; frame < decoder.tracks.selectedTrack.frameCount; frame++) {
    const {image} = await decoder.decode({frameIndex: frame});
    context.clearRect(0, 0, width, height);
    context.drawImage(image, 0, 0);
    const duration = image.duration;
    image.close();
    const data = context.getImageData(0, 0, width, height).data;
    const bits = new Uint8Array(8000);
    let impure = 0;
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const at = 4 * (y * width + x), first = 4 * ((y - y % scale) * width + x - x % scale);
        const [r, g, b, a] = [data[at], data[at + 1], data[at + 2], data[at + 3]];
        if (a !== 255 || r !== g || g !== b || (r !== 0 && r !== 255) || r !== data[first]) impure++;
        const i = (y / scale | 0) * 320 + (x / scale | 0);
        if (at === first && r === 255) bits[i >> 3] |= 0x80 >> (i & 7);
      }
    }
    frames.push([btoa(String.fromCharCode.apply(null, bits)), impure, duration]);
  }
  return frames;
};
"""

PAGE = """<!DOCTYPE html>
<meta charset="utf-8"><title>player test</title>
<script src="{script}"></script>
<body><script>
window.T = 0;
ChunkMovie.clock = () => window.T;
window.make = async (bytes, options) => {{
  for (const old of document.querySelectorAll("chunk-movie")) old.remove();
  window.events = [];
  window.T = 0;
  const player = ChunkMovie.create("data:application/octet-stream;base64," + bytes, document.body, options);
  for (const name of ["play", "pause", "frame", "ended"]) player.addEventListener(name, () => events.push(name));
  window.el = player;
  await player.ready;
  return player.frameCount;
}};
// The screens at these clock times, in milliseconds.
window.screensAt = (times) => times.map((t) => {{ window.T = t; el.refresh(); return screenBits(el); }});
</script>
"""


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


class Movie:
    """A sample movie: the CMV frameforge makes of the bundled pictures, and its PMV."""

    def __init__(self, folder, frames):
        data = os.path.join(folder, f"ball{frames}.dat")
        with open(data, "w") as out:
            for i in range(frames):
                out.write(os.path.join(SOURCE, "samples", "ball", f"ball{i:02d}.pcx") + "\n")
        self.cmv = os.path.join(folder, f"ball{frames}.cmv")
        self.pmv = os.path.join(folder, f"ball{frames}.pmv")
        run(os.path.join(BIN, "frameforge"), data, self.cmv)
        run(os.path.join(BIN, "deltapress"), self.cmv, self.pmv)
        self.frames = frames
        self.size = "64x40"

    def base64(self, packed):
        with open(self.pmv if packed else self.cmv, "rb") as movie:
            return base64.b64encode(movie.read()).decode()


def played_screens(folder, movie, count, options):
    """The first `count` screens chunkplay shows, and the retrace each came at."""
    raw = os.path.join(folder, "viewer.raw")
    starts = run(os.path.join(BIN, "played_screens"), movie.cmv, raw, str(count), *options).split()
    with open(raw, "rb") as screens:
        data = screens.read()
    return [data[i * SCREEN:(i + 1) * SCREEN] for i in range(count)], [int(s) for s in starts]


def clock_ms(retrace):
    return retrace * 1000 / RATE


WHITE_BITS = bytes.maketrans(bytes([0, 255]), b"01")


def differing(expected, seen):
    """What is wrong with a screen read back (bits, impure) against the viewer's (bytes), or None."""
    bits, impure = seen
    if impure:
        return f"{impure} pixels neither black nor white"
    wanted = int(expected.translate(WHITE_BITS), 2).to_bytes(SCREEN // 8, "big")
    got = base64.b64decode(bits)
    if got == wanted:
        return None
    wrong = [i for i in range(SCREEN) if (got[i >> 3] ^ wanted[i >> 3]) & (0x80 >> (i & 7))]
    return f"{len(wrong)} pixels differ, the first at ({wrong[0] % 320}, {wrong[0] // 320})"


class WebPlayer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="chunkmovie-web-")
        cls.movie32 = Movie(cls.folder, 32)
        cls.movie31 = Movie(cls.folder, 31)
        cls.script = os.path.join(BUILD, "web", "chunk-movie.js")
        page = os.path.join(cls.folder, "player.html")
        with open(page, "w") as out:
            out.write(PAGE.format(script="file://" + cls.script))
        cls.page = "file://" + page
        cls.opened = browsers.open_browser(BROWSER)
        cls.browser = cls.opened.__enter__()
        cls.browser.navigate(cls.page)
        cls.browser.evaluate("(() => {" + HELPERS + "})()")

    @classmethod
    def tearDownClass(cls):
        cls.opened.__exit__(None, None, None)
        subprocess.run(["rm", "-rf", cls.folder])

    def make(self, movie, packed, options):
        if packed:
            options = dict(options, size=movie.size)
        return self.browser.evaluate(f"make({json.dumps(movie.base64(packed))}, {json.dumps(options)})")

    def screens_at(self, times):
        seen = []
        for at in range(0, len(times), 16):
            batch = self.browser.evaluate(f"screensAt({json.dumps(times[at:at + 16])})")
            seen += batch
        return seen

    def evaluate(self, expression):
        return self.browser.evaluate(expression)

    # Every screen of every pass, at its first and its last retrace, is the viewer's.
    def test_every_frame_is_the_viewers_screen(self):
        cases = [
            ("defaults, from a CMV", self.movie32, False, {}, [], 1),
            ("pixel chunks and delays, from a PMV", self.movie32, True,
             {"type": "pixel", "delay": 3, "repeatDelay": 0}, ["/T2", "/D3", "/B0"], 2),
            # 31 frames: the fast row goes on from pass to pass, so pass 2 starts on row 3.
            ("fast output over passes of 31 frames", self.movie31, False, {"fast": True, "delay": 0},
             ["/F", "/D0"], 3),
            ("fast output in pixel chunks, from a PMV", self.movie32, True, {"fast": True, "type": "pixel"},
             ["/F", "/T2"], 2),
        ]
        for name, movie, packed, options, viewer_options, passes in cases:
            with self.subTest(name):
                count = movie.frames * passes
                expected, starts = played_screens(self.folder, movie, count + 1, viewer_options)
                self.assertEqual(self.make(movie, packed, dict(options, loop=passes)), movie.frames)
                self.evaluate("el.play()")
                times = []
                for i in range(count):
                    times += [clock_ms(starts[i] + 0.5), clock_ms(starts[i + 1] - 0.5)]
                seen = self.screens_at(times)
                for i in range(count):
                    for moment, screen in (("first", seen[2 * i]), ("last", seen[2 * i + 1])):
                        problem = differing(expected[i], screen)
                        self.assertIsNone(problem, f"screen {i}, at its {moment} retrace: {problem}")

    def test_seeking_lands_on_the_frame_and_its_screen(self):
        expected, starts = played_screens(self.folder, self.movie32, 64, [])
        self.make(self.movie32, True, {"loop": 2})
        for index in (31, 0, 17, 5, 40, 63):  # back and forth, and into the second pass
            self.evaluate(f"el.seek({(starts[index] + 0.5) / RATE})")
            self.assertEqual(self.evaluate("[el.currentPass, el.currentFrame]"), [index // 32, index % 32])
            self.assertIsNone(differing(expected[index], self.evaluate("screenBits(el)")))

    def test_seeking_in_a_long_packed_movie_starts_from_the_frames_kept_whole(self):
        # 200 frames: a seek decodes from the nearest of the frames the player keeps (every 64th).
        movie = os.path.join(self.folder, "long.cmv")
        run(os.path.join(BIN, "make_movie"), movie, "200", "80", "50")
        run(os.path.join(BIN, "deltapress"), movie, os.path.join(self.folder, "long.pmv"))
        long = Movie.__new__(Movie)
        long.cmv, long.pmv, long.frames, long.size = movie, os.path.join(self.folder, "long.pmv"), 200, "80x50"
        expected, starts = played_screens(self.folder, long, 200, [])
        self.assertEqual(self.make(long, True, {}), 200)
        for index in (199, 64, 63, 130, 0, 128, 127, 65):
            self.evaluate(f"el.seek({(starts[index] + 0.5) / RATE})")
            self.assertEqual(self.evaluate("el.currentFrame"), index)
            problem = differing(expected[index], self.evaluate("screenBits(el)"))
            self.assertIsNone(problem, f"frame {index}: {problem}")

    def test_a_blob_an_array_buffer_and_a_url_are_sources(self):
        data = json.dumps(self.movie32.base64(False))
        counts = self.evaluate(f"""(async () => {{
            const bytes = Uint8Array.from(atob({data}), (c) => c.charCodeAt(0));
            const sources = [new Blob([bytes]), bytes.buffer, {json.dumps("file://" + self.movie32.cmv)}];
            const counts = [];
            for (const source of sources) {{
                const p = ChunkMovie.create(source, document.body, {{}});
                counts.push(await p.ready.then(() => p.frameCount, (e) => e.message));
                p.remove();
            }}
            return counts;
        }})()""")
        if BROWSER == "chromium":
            self.assertEqual(counts, [32, 32, 32])
        else:  # Firefox does not fetch a file from a page that is a file itself
            self.assertEqual(counts[:2], [32, 32])

    def test_a_bad_source_is_told_on_the_element(self):
        cases = [({}, "needs its size"), ({"size": "81x50"}, "ends inside a frame")]
        for options, message in cases:
            options = json.dumps(options)
            shown = self.evaluate(f"""(async () => {{
                const p = ChunkMovie.create(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]), document.body, {options});
                let told = null;
                p.addEventListener("error", (e) => told = e.detail.message);
                const reason = await p.ready.then(() => "ready", (e) => e.message);
                const text = p.shadowRoot.querySelector(".message").textContent;
                p.remove();
                return [reason, told, text];
            }})()""")
            self.assertIn(message, shown[0])
            self.assertEqual(shown[0], shown[1])
            self.assertIn(message, shown[2])

    def test_loops_end_after_their_passes(self):
        _, starts = played_screens(self.folder, self.movie32, 65, [])
        self.make(self.movie32, False, {"loop": 2})
        self.evaluate("el.play()")
        self.assertEqual(self.evaluate(f"(T = {clock_ms(starts[40] + 0.5)}, el.refresh(), [el.currentPass, "
                                       "el.currentFrame, el.paused])"), [1, 8, False])
        after = self.evaluate(f"(T = {clock_ms(starts[64] + 100)}, el.refresh(), el.refresh(), "
                              "[el.currentPass, el.currentFrame, el.paused, events.filter(e => e == 'ended').length])")
        self.assertEqual(after, [1, 31, True, 1])
        self.assertAlmostEqual(self.evaluate("el.duration"), starts[64] / RATE, places=9)
        # For ever: long after, the pass and frame follow from the pass length.
        self.make(self.movie32, False, {"loop": True})
        self.evaluate("el.play()")
        pass_length = starts[32]
        self.assertEqual(self.evaluate(f"(T = {clock_ms(1000 * pass_length + starts[9] + 0.5)}, el.refresh(), "
                                       "[el.currentPass, el.currentFrame, el.paused])"), [1000, 9, False])

    def test_speed_start_time_and_poster(self):
        _, starts = played_screens(self.folder, self.movie32, 32, [])
        self.make(self.movie32, False, {"speed": 2})
        self.evaluate("el.play()")
        self.assertEqual(self.evaluate(f"(T = {clock_ms(starts[20] + 0.5) / 2}, el.refresh(), el.currentFrame)"), 20)
        self.evaluate("el.speed = 0.5")  # from where it is, at the new speed
        self.assertEqual(self.evaluate(f"(T += {clock_ms(starts[22] - starts[20]) * 2}, el.refresh(), "
                                       "el.currentFrame)"), 22)
        self.make(self.movie32, False, {"startAt": "0:0.5"})
        frame = max(k for k in range(32) if starts[k] <= 0.5 * RATE)
        self.assertEqual(self.evaluate("[el.currentFrame, el.paused, el.currentTime]"), [frame, True, 0.5])
        expected, _ = played_screens(self.folder, self.movie32, 6, [])
        self.make(self.movie32, True, {"poster": 5})
        self.assertEqual(self.evaluate("[el.currentFrame, el.paused]"), [5, True])
        self.assertIsNone(differing(expected[5], self.evaluate("screenBits(el)")))
        self.make(self.movie32, False, {"autoplay": True})
        self.assertEqual(self.evaluate("[el.paused, events]"), [False, ["frame", "play"]])

    def test_controls(self):
        _, starts = played_screens(self.folder, self.movie32, 33, [])
        self.make(self.movie32, False, {"controls": True})
        part = "el.shadowRoot.querySelector"
        self.assertEqual(self.evaluate(f"{part}('.bar').hidden"), False)
        self.evaluate(f"{part}('.play').click()")
        self.assertEqual(self.evaluate("[el.paused, events.includes('play')]"), [False, True])
        self.evaluate(f"(T = {clock_ms(starts[3] + 0.5)}, {part}('.play').click())")
        self.assertEqual(self.evaluate("[el.paused, el.currentFrame, events.includes('pause')]"), [True, 3, True])
        self.evaluate(f"{part}('.step').click()")
        self.evaluate(f"{part}('.step').click()")
        self.evaluate(f"{part}('.back').click()")
        self.assertEqual(self.evaluate("[el.currentFrame, el.currentTime]"), [4, starts[4] / RATE])
        self.evaluate(f"(() => {{ const s = {part}('.seek'); s.value = '0.5'; "
                      "s.dispatchEvent(new Event('input')); })()")
        self.assertAlmostEqual(self.evaluate("el.currentTime"), starts[32] / RATE / 2, places=6)
        self.evaluate(f"(() => {{ const s = {part}('.speed'); s.value = '2'; "
                      "s.dispatchEvent(new Event('change')); })()")
        self.assertEqual(self.evaluate("el.speed"), 2)
        self.make(self.movie32, False, {})
        self.assertEqual(self.evaluate(f"{part}('.bar').hidden"), True)

    def test_keys(self):
        _, starts = played_screens(self.folder, self.movie32, 33, [])
        self.make(self.movie32, False, {"controls": True, "loop": True})
        self.evaluate("(el.focus(), el.requestFullscreen = () => events.push('fullscreen'))")
        self.browser.key(" ")
        self.assertEqual(self.evaluate("el.paused"), False)
        self.evaluate(f"T = {clock_ms(starts[10] + 0.5)}")
        self.browser.key(" ")
        self.assertEqual(self.evaluate("[el.paused, el.currentFrame]"), [True, 10])
        self.browser.key(".")
        self.browser.key(".")
        self.browser.key(",")
        self.assertEqual(self.evaluate("el.currentFrame"), 11)
        self.browser.key("ArrowRight")
        self.assertAlmostEqual(self.evaluate("el.currentTime"), starts[11] / RATE + 1, places=6)
        self.browser.key("ArrowLeft")
        self.browser.key("ArrowLeft")
        self.assertAlmostEqual(self.evaluate("el.currentTime"), starts[11] / RATE - 1 if starts[11] > RATE else 0,
                               places=6)
        self.browser.key("f")
        self.assertEqual(self.evaluate("events.filter(e => e == 'fullscreen').length"), 1)

    def test_exported_page_plays_the_viewers_screens_from_a_file(self):
        if not os.access(os.path.join(BIN, "chunkmovie"), os.X_OK):
            self.skipTest("chunkmovie is not built here (it needs FFmpeg's libraries)")
        page = os.path.join(self.folder, "ball.html")
        run(os.path.join(BIN, "chunkmovie"), "export", self.movie31.cmv, "--fast", "--delay", "2", "--type", "pixel",
            "-o", page)
        self.assertLessEqual(os.path.getsize(page), os.path.getsize(self.movie31.pmv) * 4 / 3 + 40 * 1024)
        expected, starts = played_screens(self.folder, self.movie31, 62, ["/F", "/D2", "/T2"])
        self.browser.navigate("file://" + page)
        self.browser.evaluate("(() => {" + HELPERS + "})()")
        self.assertEqual(self.evaluate("(async () => { const p = document.querySelector('chunk-movie'); "
                                       "await p.ready; window.el = p; return [p.paused, p.duration, p.frameCount] })()"),
                         [False, None, 31])  # playing at once, for ever (an infinite duration is JSON's null)
        # On its own clock it goes on, a screen at a time, with nothing but its timers driving it.
        shown = self.evaluate("(async () => { let n = 0; el.addEventListener('frame', () => n++); "
                              "await new Promise(r => setTimeout(r, 600)); return [n, el.currentTime]; })()")
        self.assertGreaterEqual(shown[0], 5, "screens drawn in 0.6 s at about 23 a second")
        self.assertGreater(shown[1], 0.5)
        # Taken out of the page it draws nothing; put back, it goes on.
        moved = self.evaluate("(async () => { let n = 0; el.addEventListener('frame', () => n++); const place = "
                              "el.parentNode; el.remove(); await new Promise(r => setTimeout(r, 300)); const out = n; "
                              "place.appendChild(el); await new Promise(r => setTimeout(r, 300)); return [out, n]; })()")
        self.assertEqual(moved[0], 0)
        self.assertGreater(moved[1], 0)
        self.evaluate("el.pause()")
        for index in range(62):
            self.evaluate(f"el.seek({(starts[index] + 0.5) / RATE})")
            problem = differing(expected[index], self.evaluate("screenBits(el)"))
            self.assertIsNone(problem, f"screen {index}: {problem}")
        self.browser.navigate(self.page)
        self.browser.evaluate("(() => {" + HELPERS + "})()")

    def test_exported_page_plays_its_sound_in_step(self):
        if not os.access(os.path.join(BIN, "chunkmovie"), os.X_OK):
            self.skipTest("chunkmovie is not built here (it needs FFmpeg's libraries)")
        source = os.path.join(self.folder, "tone.wav")
        run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=4", source)
        page = os.path.join(self.folder, "sound.html")
        run(os.path.join(BIN, "chunkmovie"), "export", self.movie31.cmv, "--audio", source, "--audio-start", "1",
            "-o", page)
        with open(page) as text:
            sound = text.read().split(' sound="', 1)[1].split('"', 1)[0]
        self.assertTrue(sound.startswith("data:audio/webm;base64,"))
        self.assertLessEqual(os.path.getsize(page),
                             os.path.getsize(self.movie31.pmv) * 4 / 3 + 40 * 1024 + len(sound))
        self.browser.navigate("file://" + page)
        pass_seconds = (31 * 2 + 10) / RATE
        state = "[el.paused, el.sound.paused, el.sound.currentTime, el.currentTime % %PASS%, el.sound.playbackRate]"
        state = state.replace("%PASS%", repr(pass_seconds))
        # It plays at once, the sound with it, one pass long. (Headless Firefox's sound output may fail
        # now and then under load and end the sound; the player starts it again where the movie is.)
        seen = self.evaluate("(async () => { const p = document.querySelector('chunk-movie'); await p.ready; "
                             "window.el = p; const s = p.sound; if (!(s.readyState >= 1)) await new Promise(r => "
                             "s.addEventListener('loadedmetadata', r)); await new Promise(r => setTimeout(r, 300)); "
                             "let seen; for (let i = 0; i < 100; i++) { seen = " + state + "; if (!seen[1] && "
                             "Math.abs(seen[2] - seen[3]) < 0.35) break; await new Promise(r => setTimeout(r, 20)); } "
                             "return [s.duration, ...seen]; })()")
        self.assertAlmostEqual(seen[0], pass_seconds, delta=0.01)
        self.assertEqual(seen[1:3], [False, False])
        self.assertLess(abs(seen[3] - seen[4]), 0.35, "the sound plays where the movie is")
        # From here on the clock is the test's. Paused, sought and faster, the sound follows.
        self.evaluate("(window.T = 0, ChunkMovie.clock = () => window.T, el.pause(), 0)")
        self.assertEqual(self.evaluate(state)[:2], [True, True])
        seen = self.evaluate(f"(el.seek(0.6), {state})")
        self.assertAlmostEqual(seen[2], 0.6, delta=0.01)
        self.assertEqual(seen[:2], [True, True])
        seen = self.evaluate(f"(el.speed = 2, el.play(), {state})")
        self.assertEqual(seen[:2], [False, False])
        self.assertEqual(seen[4], 2)
        # Past the end of the pass (0.3 s at twice the pace: 0.17 s into the next), the sound starts again.
        seen = self.evaluate("(async () => { window.T = 300; for (let i = 0; i < 100; i++) { "
                             "await new Promise(r => setTimeout(r, 20)); if (!el.sound.paused && "
                             "el.sound.currentTime < 0.6) return " + state + "; } return " + state + "; })()")
        self.assertEqual(seen[:2], [False, False])
        self.assertLess(seen[2], 0.6, f"the sound again from the start of the pass: {seen}")
        self.assertAlmostEqual(seen[3], 1.2 - pass_seconds, delta=0.01)
        self.evaluate("el.pause()")
        self.browser.navigate(self.page)
        self.browser.evaluate("(() => {" + HELPERS + "})()")

    # The GIF of the benchmarks' drifting chunks, at three pixels a screen
    # pixel: its frames' codes fill the coder's table of strings, which is
    # then kept as it is, and their unchanged pixels are partly transparent.
    def test_exported_gif_shows_the_viewers_screens_for_their_times(self):
        if not os.access(os.path.join(BIN, "chunkmovie"), os.X_OK):
            self.skipTest("chunkmovie is not built here (it needs FFmpeg's libraries)")
        if not os.access(os.path.join(BIN, "make_movie"), os.X_OK):
            self.skipTest("the benchmarks' make_movie is not built here")
        if not self.evaluate("typeof ImageDecoder === 'function'"):
            self.skipTest("this browser has no ImageDecoder to read a GIF's frames with")
        movie, gif = os.path.join(self.folder, "drift.cmv"), os.path.join(self.folder, "drift.gif")
        run(os.path.join(BIN, "make_movie"), movie, "40", "80", "50")
        run(os.path.join(BIN, "chunkmovie"), "export", movie, "--delay", "2", "--scale", "3", "-q", "-o", gif)
        # The 41st screen is the next pass's first: the end of the 40th.
        expected, starts = played_screens(self.folder, types.SimpleNamespace(cmv=movie), 41, ["/D2"])
        frames = self.evaluate(f"gifScreens({json.dumps('file://' + gif)}, 3)")
        self.assertEqual(len(frames), 40)
        hundredth = [round(start * 100 / RATE) for start in starts]
        for index, (bits, impure, duration) in enumerate(frames):
            problem = differing(expected[index], (bits, impure))
            self.assertIsNone(problem, f"frame {index}: {problem}")
            self.assertEqual(duration, 10000 * (hundredth[index + 1] - hundredth[index]), f"frame {index}")


if __name__ == "__main__":
    if BROWSER not in browsers.KINDS:
        sys.exit(__doc__)
    reason = browsers.why_not(BROWSER)
    if reason:
        print(f"skipped: {reason}")
        sys.exit(77)
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
