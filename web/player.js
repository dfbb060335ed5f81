// The player for pages: a chunk movie drawn as chunkplay's 320x200 screen on
// a canvas shown at 4:3, at the viewer's pace. The reading of the movies,
// the drawing and the play rule are chunkmovie.h's own code, built for
// WebAssembly: LOOK (above, written by the build) holds that module and the
// header's constants, so the page and the viewer cannot drift apart.
//
// Time is counted in retraces of the 70.086 Hz screen; cm_frame_retraces
// says how many each frame of a pass stays, and the screen due at retrace n
// is the frame whose retraces hold n. Each screen is drawn afresh: the whole
// frame, or in fast output the one pattern row of each of the last four
// frames of the pass, whose rows go on from pass to pass (pass p starts on
// row p x frames mod 4), onto a screen cleared at the start of the pass.

const SCREEN_WIDTH = 320;
const SCREEN_HEIGHT = 200;
const SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;
const ROWS = 4; // pattern rows of a chunk
const BLACK = 0xff000000;
const WHITE = 0xffffffff;
const KEY_EVERY = 64; // a PMV frame kept whole every so many, so that a seek decodes at most that many
const ARROW_SECONDS = 1;
const LONGEST_SLEEP_MS = 250; // a player looks at the clock at least this often while playing
const SPEEDS = [0.25, 0.5, 1, 2, 4];
const SOUND_SLACK = 0.1; // seconds the sound may stray from the screen before it is put back in step

class MovieError extends Error {}

let compiled = null;
function library() {
  if (!compiled) {
    const text = atob(LOOK.wasm);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    compiled = new WebAssembly.Module(bytes);
  }
  return new WebAssembly.Instance(compiled, {}).exports;
}

// A movie in a memory of its own: [screen][header][file bytes][frame].
function readMovie(bytes, size) {
  const lib = library();
  let top = lib.__heap_base.value;
  const take = (n) => {
    const at = top;
    top += (n + 7) & ~7;
    return at;
  };
  const screen = take(SCREEN_BYTES);
  const header = take(12);
  const data = take(bytes.length);
  const frameSize = 255 * 255;
  const frame = take(frameSize);
  const memory = lib.memory;
  if (top > memory.buffer.byteLength) memory.grow(Math.ceil((top - memory.buffer.byteLength) / 65536));
  const heap = new Uint8Array(memory.buffer);
  heap.set(bytes, data);
  const movie = { lib, heap, screen };
  if (lib.cm_read_header(data, bytes.length, header) === 0) {
    const fields = new Int32Array(memory.buffer, header, 3);
    Object.assign(movie, { count: fields[0], width: fields[1], height: fields[2] });
    if (lib.cm_whole_frames(header, bytes.length) < movie.count) {
      throw new MovieError("the movie is shorter than its header says");
    }
    const chunks = movie.width * movie.height;
    movie.frame = (k) => data + 14 + k * chunks;
    return movie;
  }
  const match = /^(\d+)x(\d+)$/.exec(size || "");
  if (!match) throw new MovieError('not a chunk movie (CMV); a packed movie (PMV) needs its size, as size="80x50"');
  const width = +match[1];
  const height = +match[2];
  const chunks = width * height;
  const starts = [];
  const kept = []; // kept[j]: frame j x KEY_EVERY - 1 (all 0 for j = 0)
  for (let at = 0; at < bytes.length; ) {
    if (starts.length % KEY_EVERY === 0) kept.push(heap.slice(frame, frame + chunks));
    starts.push(at);
    const used = lib.cm_pmv_decode(data + at, bytes.length - at, frame, width, height);
    if (used < 0) throw new MovieError("a packed movie is 1 to 255 chunks each way and at least 8 chunks a frame");
    if (used === 0) throw new MovieError("the packed movie ends inside a frame (is the size right?)");
    at += used;
  }
  let held = starts.length - 1; // the frame the memory holds now
  return Object.assign(movie, {
    width,
    height,
    count: starts.length,
    frame(k) {
      if (k < held || k - held > KEY_EVERY) {
        const j = Math.floor(k / KEY_EVERY);
        heap.set(kept[j], frame);
        held = j * KEY_EVERY - 1;
      }
      for (; held < k; held++) lib.cm_pmv_decode(data + starts[held + 1], bytes.length - starts[held + 1], frame, width, height);
      return frame;
    },
  });
}

// The screen of frame k of pass `pass` (-1: none, black), into 320x200 RGBA pixels.
function drawScreen(pixels, movie, look, pass, k) {
  const { lib, heap, screen } = movie;
  heap.fill(0, screen, screen + SCREEN_BYTES);
  if (k >= 0 && !look.fast) lib.cm_render(movie.frame(k), movie.width, movie.height, look.type, -1, screen);
  if (k >= 0 && look.fast) {
    const firstRow = (pass * movie.count) % ROWS;
    for (let j = Math.max(0, k - (ROWS - 1)); j <= k; j++) {
      lib.cm_render(movie.frame(j), movie.width, movie.height, look.type, (firstRow + j) % ROWS, screen);
    }
  }
  for (let i = 0; i < SCREEN_BYTES; i++) pixels[i] = heap[screen + i] ? WHITE : BLACK;
}

// When each frame of a pass appears, in retraces from the pass's start.
function passTimes(movie, look) {
  const count = movie.count;
  const starts = new Float64Array(count + 1);
  for (let k = 0; k < count; k++) {
    starts[k + 1] = starts[k] + movie.lib.cm_frame_retraces(k, count, look.frameDelay, look.repeatDelay);
  }
  return { starts, length: count === 0 ? look.repeatDelay : starts[count] };
}

// The frame (and pass) shown at retrace n: the last whose start is not after n.
function shownAt(times, count, n) {
  const pass = Math.floor(n / times.length);
  const into = n - pass * times.length;
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (times.starts[middle] <= into) low = middle;
    else high = middle - 1;
  }
  return { pass, frame: count === 0 ? -1 : low };
}

function whole(value, fallback, lowest, highest) {
  if (value === undefined || value === null || value === "") return fallback;
  const number = Number(value);
  return Number.isInteger(number) && number >= lowest && number <= highest ? number : fallback;
}

// "75", "1:15" or 75: seconds.
function seconds(value) {
  if (typeof value === "number") return value;
  if (!value) return 0;
  return String(value).split(":").reduce((total, part) => total * 60 + Number(part), 0) || 0;
}

function flag(value) {
  return value !== undefined && value !== null && value !== false && value !== "false";
}

// The options, as attributes give them (strings, "" for a bare attribute) or as the API does.
function readOptions(given) {
  const loop = given.loop;
  return {
    size: given.size,
    frameDelay: whole(given.delay, LOOK.frameDelay, 0, 65535),
    repeatDelay: whole(given.repeatDelay ?? given["repeat-delay"], LOOK.repeatDelay, 0, 65535),
    type: String(given.type) === "pixel" || String(given.type) === "2" ? LOOK.pixel : LOOK.dither,
    fast: flag(given.fast),
    autoplay: flag(given.autoplay),
    passes: loop === true || loop === "" || loop === "true" ? Infinity : whole(loop, flag(loop) ? Infinity : 1, 1, 1e9),
    speed: Number(given.speed) > 0 ? Number(given.speed) : 1,
    startAt: seconds(given.startAt ?? given["start-at"]),
    poster: whole(given.poster, -1, 0, 65535),
    controls: flag(given.controls),
    sound: given.sound ? String(given.sound) : "",
    clock: given.clock,
  };
}

const ATTRIBUTES = ["size", "delay", "repeat-delay", "type", "fast", "autoplay", "loop", "speed", "start-at", "poster", "controls",
  "sound"];

const STYLE = `
:host{display:inline-block;position:relative;width:640px;max-width:100%;background:#000;outline:none;
 font:13px system-ui,sans-serif;color:#eee}
:host(:fullscreen){width:100%;height:100%;display:flex;align-items:center;justify-content:center}
.screen{position:relative;width:100%;aspect-ratio:4/3}
:host(:fullscreen) .screen{width:min(100vw,133.333vh)}
canvas{display:block;width:100%;height:100%;image-rendering:crisp-edges;image-rendering:pixelated}
.bar{position:absolute;left:0;right:0;bottom:0;display:flex;gap:6px;align-items:center;padding:6px;
 background:rgba(0,0,0,.75);opacity:0;transition:opacity .15s}
.screen:hover .bar,:host(:focus) .bar,:host(:focus-within) .bar{opacity:1}
.bar[hidden],.message[hidden]{display:none}
button,select{background:none;border:1px solid #666;border-radius:3px;color:inherit;font:inherit;
 min-width:28px;height:24px;cursor:pointer;display:inline-flex;align-items:center;justify-content:center}
select{background:#000}
input{flex:1;min-width:40px;accent-color:#fff}
.time{font-variant-numeric:tabular-nums;white-space:nowrap}
.message{position:absolute;inset:0;display:flex;align-items:center;justify-content:center;padding:1em;
 text-align:center;color:#f88}
`;

// The buttons' pictures, drawn in the text colour, so no font needs to hold them.
const icon = (path) => `<svg viewBox="0 0 16 16" width="14" height="14" fill="currentColor"><path d="${path}"/></svg>`;
const ICONS = {
  play: icon("M4 2l10 6-10 6z"),
  pause: icon("M3 2h4v12H3zM9 2h4v12H9z"),
  back: icon("M2 2h2v12H2zM14 2v12L5 8z"),
  step: icon("M12 2h2v12h-2zM2 2v12l9-6z"),
  full: icon("M1 1h5v2H3v3H1zM10 1h5v5h-2V3h-3zM1 10h2v3h3v2H1zM13 10h2v5h-5v-2h3z"),
};

const HTML = `<div class="screen"><canvas width="${SCREEN_WIDTH}" height="${SCREEN_HEIGHT}"></canvas>
<div class="message" hidden></div>
<div class="bar" hidden><button class="play" title="play (space)">${ICONS.play}</button>
<button class="back" title="frame back (,)">${ICONS.back}</button><button class="step" title="frame on (.)">${ICONS.step}</button>
<input class="seek" type="range" min="0" max="1" step="any" value="0" aria-label="seek">
<span class="time">0:00</span><select class="speed" title="speed">${SPEEDS.map(
  (s) => `<option value="${s}">${s}\u00d7</option>`
).join("")}</select><button class="full" title="full screen (f)">${ICONS.full}</button></div></div>`;

function clockTime(seconds) {
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

// Bytes of a source: a URL (data: URLs decoded here, so a page opened from
// a file needs no fetch), a Blob, an ArrayBuffer or a typed array.
async function sourceBytes(src) {
  if (src instanceof ArrayBuffer) return new Uint8Array(src);
  if (ArrayBuffer.isView(src)) return new Uint8Array(src.buffer, src.byteOffset, src.byteLength);
  if (typeof Blob !== "undefined" && src instanceof Blob) return new Uint8Array(await src.arrayBuffer());
  const url = String(src);
  const data = /^data:[^,]*;base64,/.exec(url);
  if (data) {
    const text = atob(url.slice(data[0].length));
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  const response = await fetch(url);
  if (!response.ok) throw new MovieError(`${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

const Element = typeof HTMLElement === "undefined" ? class {} : HTMLElement;

class ChunkMovieElement extends Element {
  static get observedAttributes() {
    return ["src"];
  }

  constructor() {
    super();
    this.attachShadow({ mode: "open" }).innerHTML = `<style>${STYLE}</style>${HTML}`;
    const part = (name) => this.shadowRoot.querySelector(name);
    this.canvas = part("canvas");
    this._context = this.canvas.getContext("2d", { alpha: false, desynchronized: true });
    this._image = this._context.createImageData(SCREEN_WIDTH, SCREEN_HEIGHT);
    this._pixels = new Uint32Array(this._image.data.buffer);
    this._ui = { bar: part(".bar"), play: part(".play"), seek: part(".seek"), time: part(".time"),
      speed: part(".speed"), message: part(".message") };
    this._movie = null;
    this._position = 0; // retraces from the start, while paused
    this._origin = 0; // the clock's milliseconds at position 0, while playing
    this._playing = false;
    this._shown = null;
    this._wantsPlay = false;
    this._waiting = 0; // the timer of the next screen, while playing
    this._options = null;
    this.ready = new Promise((resolve, reject) => {
      this._ready = { resolve, reject };
    });
    this.ready.catch(() => {});
    this._wire(part);
  }

  connectedCallback() {
    if (!this.hasAttribute("tabindex")) this.tabIndex = 0;
    if (this._options) {
      if (this._playing) this._restart(); // taken out and put back: playing goes on
      return;
    }
    const given = {};
    for (const name of ATTRIBUTES) if (this.hasAttribute(name)) given[name] = this.getAttribute(name);
    this._configure(readOptions(given));
    if (this.hasAttribute("src")) this.load(this.getAttribute("src"));
  }

  // Out of the page, a player keeps its place but runs no timer.
  disconnectedCallback() {
    this._cancelTick();
    if (this.sound) this.sound.pause();
  }

  attributeChangedCallback(name, before, after) {
    if (this._options && before !== null && after !== before) this.load(after);
  }

  _configure(options) {
    this._options = options;
    this._ui.bar.hidden = !options.controls;
    this._ui.speed.value = String(options.speed);
    this._clock = options.clock || (() => ChunkMovie.clock());
    this.sound = null;
    if (options.sound) {
      this.sound = document.createElement("audio");
      this.sound.preload = "auto";
      this.sound.src = options.sound;
      this.shadowRoot.appendChild(this.sound);
    }
  }

  // Loads a movie from any source; resolves when its first screen is drawn.
  async load(src) {
    try {
      const bytes = await sourceBytes(src);
      this._open(readMovie(bytes, this._options.size));
    } catch (error) {
      this._ui.message.textContent = `chunk-movie: ${error.message}`;
      this._ui.message.hidden = false;
      this.dispatchEvent(new CustomEvent("error", { detail: error }));
      this._ready.reject(error);
      return;
    }
    this._ready.resolve(this);
  }

  _open(movie) {
    const options = this._options;
    this._movie = movie;
    this._times = passTimes(movie, options);
    this._shown = null;
    let start = options.startAt * LOOK.refreshRate;
    if (options.poster >= 0 && !options.startAt) start = this._times.starts[Math.min(options.poster, movie.count)];
    this._position = Math.min(start, this._end());
    this.refresh();
    if (options.autoplay || this._wantsPlay) this.play();
  }

  // The retraces of the whole: passes x a pass (Infinity when it loops for ever).
  _end() {
    return this._options.passes * this._times.length;
  }

  get duration() {
    return this._movie ? this._end() / LOOK.refreshRate : NaN;
  }
  get paused() {
    return !this._playing;
  }
  get currentTime() {
    return this._now() / LOOK.refreshRate;
  }
  get currentFrame() {
    return this._shown ? this._shown.frame : -1;
  }
  get currentPass() {
    return this._shown ? this._shown.pass : 0;
  }
  get frameCount() {
    return this._movie ? this._movie.count : 0;
  }
  get speed() {
    return this._options.speed;
  }
  set speed(value) {
    const position = this._now();
    this._options.speed = Number(value) > 0 ? Number(value) : 1;
    this._ui.speed.value = String(this._options.speed);
    this._moveTo(position);
    this._restart();
  }

  // The sound track (one pass long, again with every pass) plays while the
  // movie plays, at its speed, at the time into the pass; it is put back in
  // step when it strays. A browser may hold sound back until the page is
  // touched: the movie plays on, and the sound joins in at the first touch.
  _syncSound() {
    const sound = this.sound;
    if (!sound || !this._movie) return;
    const length = this._times.length || 1;
    const position = Math.min(this._now(), this._end());
    const into = (position >= this._end() ? length : position % length) / LOOK.refreshRate;
    if (sound.playbackRate !== this._options.speed) sound.playbackRate = this._options.speed;
    if (!this._playing) {
      if (!sound.paused) sound.pause();
      if (Math.abs(sound.currentTime - into) > 1e-3) sound.currentTime = into;
      return;
    }
    if (sound.ended && into > sound.duration - SOUND_SLACK) return; // the pass's end: the next starts it again
    if (Math.abs(sound.currentTime - into) > SOUND_SLACK) sound.currentTime = into;
    if (sound.paused) sound.play().catch(() => {});
  }

  _now() {
    if (!this._playing) return this._position;
    return ((this._clock() - this._origin) * this._options.speed * LOOK.refreshRate) / 1000;
  }

  _moveTo(position) {
    this._position = position;
    this._origin = this._clock() - (position * 1000) / (this._options.speed * LOOK.refreshRate);
  }

  play() {
    if (!this._movie) {
      this._wantsPlay = true;
      return;
    }
    if (this._playing || this._times.length === 0) return;
    if (this._position >= this._end()) this._position = 0;
    this._moveTo(this._position);
    this._playing = true;
    this._ui.play.innerHTML = ICONS.pause;
    this.dispatchEvent(new Event("play"));
    this._tick();
    this._syncSound();
  }

  pause() {
    this._wantsPlay = false;
    if (!this._playing) return;
    this._position = this._now();
    this._playing = false;
    this._ui.play.innerHTML = ICONS.play;
    this._cancelTick();
    this._syncSound();
    this.dispatchEvent(new Event("pause"));
    this.refresh();
  }

  // To `time` seconds from the start; playing goes on from there.
  seek(time) {
    if (!this._movie) return;
    this._moveTo(Math.max(0, Math.min(Number(time) * LOOK.refreshRate || 0, this._end())));
    this._restart();
  }

  // After a jump in time or speed: the screen due now, and the next one when it is due.
  _restart() {
    this._cancelTick();
    if (this._playing) this._tick();
    else this.refresh();
    this._syncSound();
  }

  // One frame on (or back, for -1), paused, at the retrace that frame appears.
  step(frames = 1) {
    if (!this._movie || this._movie.count === 0) return;
    this.pause();
    const count = this._movie.count;
    const shown = this._shown || { pass: 0, frame: 0 };
    let index = shown.pass * count + shown.frame + frames;
    index = Math.max(0, Math.min(index, this._options.passes * count - 1));
    const pass = Math.floor(index / count);
    this._position = pass * this._times.length + this._times.starts[index - pass * count];
    this.refresh();
  }

  // Draws the screen due now by the clock (also what each display refresh does while playing).
  refresh() {
    if (!this._movie) return;
    let position = this._now();
    const end = this._end();
    const ended = position >= end;
    if (ended) position = end;
    // The last retrace of the whole stays on the screen once it is over.
    const retrace = Math.max(0, Math.min(Math.floor(position + 1e-6), end - 1));
    const shown = this._times.length === 0 ? { pass: 0, frame: -1 } : shownAt(this._times, this._movie.count, retrace);
    if (!this._shown || shown.pass !== this._shown.pass || shown.frame !== this._shown.frame) {
      this._shown = shown;
      drawScreen(this._pixels, this._movie, this._options, shown.pass, shown.frame);
      this._context.putImageData(this._image, 0, 0);
      this.dispatchEvent(new CustomEvent("frame", { detail: { frame: shown.frame, pass: shown.pass } }));
    }
    this._showTime(position);
    if (ended && this._playing) {
      this._position = end;
      this._playing = false;
      this._ui.play.innerHTML = ICONS.play;
      this._syncSound();
      this.dispatchEvent(new Event("ended"));
    }
  }

  // The seek bar and the clock, changed only when they show something new, so
  // that a display refresh without a new screen costs no layout.
  _showTime(position) {
    if (!this._options.controls) return;
    const length = this._times.length;
    const whole = Number.isFinite(this._end()) ? this._end() : length;
    const into = Number.isFinite(this._end()) ? position : position % (length || 1);
    const share = String(whole ? Math.round((1000 * into) / whole) / 1000 : 0);
    if (share !== this._ui.seek.value && this.shadowRoot.activeElement !== this._ui.seek) this._ui.seek.value = share;
    const clock = clockTime(position / LOOK.refreshRate);
    if (clock !== this._ui.time.textContent) this._ui.time.textContent = clock;
  }

  // While playing: each screen is drawn when it is due, by a timer, and
  // reaches the display at its next refresh. The canvas is desynchronized
  // and no refresh is asked for, so the refreshes between two screens cost
  // nothing (at the default pace a screen changes at every other retrace,
  // about 35 times a second).
  _tick() {
    this._waiting = 0;
    if (!this._playing) return;
    this.refresh();
    if (!this._playing) return;
    this._syncSound();
    const wait = Math.max(0, Math.min(this._untilNextScreen(), LONGEST_SLEEP_MS));
    this._waiting = setTimeout(() => this._tick(), wait);
  }

  _cancelTick() {
    clearTimeout(this._waiting);
    this._waiting = 0;
  }

  // Milliseconds of the clock until the next screen is due.
  _untilNextScreen() {
    const shown = this._shown;
    if (!shown || shown.frame < 0) return LONGEST_SLEEP_MS;
    const next = shown.pass * this._times.length + this._times.starts[shown.frame + 1];
    return ((next - this._now()) * 1000) / (this._options.speed * LOOK.refreshRate);
  }

  toggle() {
    if (this._playing) this.pause();
    else this.play();
  }

  fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (this.requestFullscreen) this.requestFullscreen();
  }

  _wire(part) {
    const ui = this._ui;
    ui.play.addEventListener("click", () => this.toggle());
    part(".back").addEventListener("click", () => this.step(-1));
    part(".step").addEventListener("click", () => this.step(1));
    part(".full").addEventListener("click", () => this.fullscreen());
    for (const type of ["pointerdown", "keyup"]) this.addEventListener(type, () => this._syncSound());
    ui.speed.addEventListener("change", () => {
      this.speed = ui.speed.value;
    });
    ui.seek.addEventListener("input", () => {
      if (!this._movie) return;
      const end = this._end();
      const whole = Number.isFinite(end) ? end : this._times.length;
      const pass = Number.isFinite(end) ? 0 : Math.floor(this._now() / (this._times.length || 1));
      this.seek((pass * this._times.length + Number(ui.seek.value) * whole) / LOOK.refreshRate);
    });
    this.addEventListener("keydown", (event) => {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const keys = {
        " ": () => this.toggle(),
        ArrowLeft: () => this.seek(this.currentTime - ARROW_SECONDS),
        ArrowRight: () => this.seek(this.currentTime + ARROW_SECONDS),
        ",": () => this.step(-1),
        ".": () => this.step(1),
        f: () => this.fullscreen(),
      };
      const action = keys[event.key];
      // A button or the speed list keeps its own keys, all but f.
      const origin = event.composedPath()[0];
      if (!action || (origin !== this && origin !== ui.seek && event.key !== "f")) return;
      event.preventDefault();
      action();
    });
  }
}

const ChunkMovie = {
  // Makes a player in `element` for a movie from `src`, with the options of
  // the attributes (delay, repeatDelay, type, fast, autoplay, loop, speed,
  // startAt, poster, controls, size, sound) and `clock`. Returns the <chunk-movie>.
  create(src, element, options = {}) {
    const player = document.createElement("chunk-movie");
    player._configure(readOptions(options));
    element.appendChild(player);
    player.load(src);
    return player;
  },
  // Milliseconds, for every player made without a clock of its own; a test may set it.
  clock: () => performance.now(),
  Element: ChunkMovieElement,
  look: LOOK,
};

if (typeof customElements !== "undefined" && !customElements.get("chunk-movie")) {
  customElements.define("chunk-movie", ChunkMovieElement);
}
