"""The web player in headless Chromium, side by side with what a page would
otherwise use, printed as rows of the bench table (bench/cases/web_player.sh):

- decoding a PMV of 65535 frames of 80x50 to its last frame: the player
  (chunkmovie.h built for WebAssembly) against the same decoder written in
  plain JavaScript, the other way the player could have been built;
- playing an 80x50 movie at the viewer's pace for 10 s: the CPU time of the
  renderer processes against the same movie's MP4 export in a <video>.

    web_player.py BUILD_DIR PMV65535 MOVIE.cmv MOVIE.mp4
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browsers  # noqa: E402

BUILD, BIG, MOVIE, VIDEO = (os.path.abspath(a) for a in sys.argv[1:5])
SCRIPT = os.path.abspath(os.path.join(BUILD, "web", "chunk-movie.js"))
PLAY_SECONDS = 10

# The PMV decoder in plain JavaScript: one record onto the frame, as chunkmovie.h does it.
PLAIN_DECODER = r"""
function applyRecord(bytes, at, groups, frame) {
  let level = at + groups, high = true;
  for (let g = 0; g < groups; g++) {
    const mask = bytes[at + g];
    if (mask === 0) continue;
    for (let b = 0; b < 8; b++) {
      if ((mask & (0x80 >> b)) === 0) continue;
      frame[g * 8 + b] = high ? bytes[level] >> 4 : bytes[level++] & 15;
      high = !high;
    }
  }
  return high ? level : level + 1;
}
window.plainDecode = (bytes) => {
  const frame = new Uint8Array(4000);
  let count = 0;
  for (let at = 0; at < bytes.length; count++) at = applyRecord(bytes, at, 500, frame);
  return count;
};
"""

PAGE = """<!DOCTYPE html><meta charset="utf-8"><script src="file://{script}"></script>
<body style="margin:0;background:#000"><script>{plain}</script>"""


def cpu_of_renderers(browser_pid):
    """Seconds of CPU the browser's renderer processes have used so far."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    total, todo = 0, list(children.get(browser_pid, []))
    while todo:
        pid = todo.pop()
        todo += children.get(pid, [])
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as line:
                if b"--type=renderer" not in line.read():
                    continue
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            continue
    return total / os.sysconf("SC_CLK_TCK")


def played_cpu(browser, start):
    browser.evaluate(start)
    time.sleep(1)  # past loading and the first pictures
    pid = browser.process.process.pid
    before = cpu_of_renderers(pid)
    time.sleep(PLAY_SECONDS)
    return cpu_of_renderers(pid) - before


def main():
    folder = os.path.dirname(BIG)
    page = os.path.join(folder, "bench.html")
    with open(page, "w") as out:
        out.write(PAGE.format(script=SCRIPT, plain=PLAIN_DECODER))
    with browsers.open_browser("chromium") as browser:
        browser.navigate("file://" + page)
        load = "fetch('file://{}').then(r => r.arrayBuffer()).then(b => window.bytes = new Uint8Array(b)).then(() => 0)"
        browser.evaluate(load.format(BIG))
        best_player, best_plain = None, None
        for _ in range(3):
            player = browser.evaluate("""(async () => {
                const t = performance.now();
                const p = ChunkMovie.create(bytes, document.body, {size: "80x50"});
                await p.ready;
                p.seek(p.duration - 0.001);
                const ms = performance.now() - t;
                const frame = p.currentFrame;
                p.remove();
                return [ms, frame];
            })()""")
            plain = browser.evaluate("(() => { const t = performance.now(); const n = plainDecode(bytes); "
                                     "return [performance.now() - t, n - 1]; })()")
            if player[1] != 65534 or plain[1] != 65534:
                sys.exit(f"web_player: the last frame was not reached: {player} {plain}")
            best_player = player[0] if best_player is None else min(best_player, player[0])
            best_plain = plain[0] if best_plain is None else min(best_plain, plain[0])
        browser.evaluate("(delete window.bytes, 0)")
        print(json.dumps({"decode_ms": best_player, "plain_decode_ms": best_plain}))
        # The same page, cleared, for each of the two players.
        browser.navigate("file://" + page)
        ours = played_cpu(browser, f"""(ChunkMovie.create("file://{MOVIE}", document.body, {{autoplay: true, loop: true}})
            .style.width = "960px", 0)""")
        playing = browser.evaluate("document.querySelector('chunk-movie').paused === false")
        browser.navigate("file://" + page)
        peer = played_cpu(browser, f"""(() => {{ const v = document.createElement("video");
            Object.assign(v, {{src: "file://{VIDEO}", muted: true, autoplay: true, loop: true}});
            v.style.width = "960px"; document.body.appendChild(v); return 0; }})()""")
        video_playing = browser.evaluate("(() => { const v = document.querySelector('video'); "
                                         "return !v.paused && v.currentTime > 5 && !v.error; })()")
        print(json.dumps({"player_cpu": ours, "video_cpu": peer, "playing": playing, "video_playing": video_playing}))


if __name__ == "__main__":
    main()
