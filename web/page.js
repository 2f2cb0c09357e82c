// The page around the two programs: it starts one of them (a WebAssembly module built from
// the same sources as the native programs), gives it the terminal on the page as its
// console and the canvas as its screen, paces its frames, adds the user's pattern files
// to its file system, records what it shows as a GIF, and offers a new start when it ends.
import { Terminal } from './xterm.mjs';
import { GIFEncoder } from './gifenc.esm.js';

const WIDTH = 640;
const HEIGHT = 350;
// The longest name the menu's load entry takes.
const MAX_NAME = 11;

// examples: the files of patterns/ that the build put in the program's folder, read from
// there at its first start.
const PROGRAMS = {
  hazocell: { factory: 'createHazocell', examples: [], example: 'glider.txt', views: false },
  vekcell: { factory: 'createVekcell', examples: [], example: 'vglider.txt', views: true },
};

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const ended = document.getElementById('ended');
const recordButton = document.getElementById('record');
const download = document.getElementById('download');

// What the tests and the measurements read: the time the menu first came (from the start
// of the page's loading), and for each frame the time from the program's resumption to
// the end of show (its step, its drawing and the canvas), and the canvas's part of it.
const timing = { menuMs: null, frames: [], puts: [] };
window.cellsTiming = timing;

const terminal = new Terminal({ cols: 80, rows: 25, convertEol: true, cursorBlink: true,
                                fontFamily: 'DejaVu Sans Mono, monospace', fontSize: 15 });
terminal.open(document.getElementById('terminal'));
const encoder = new TextEncoder();

// ---- Pattern files of the user's, kept for every start of either program ----

// The programs' working folder, of their own: the examples are embedded there (web.cmake)
// and the user's files written there, so that no name of the user's (tmp, dev, home ...)
// meets a folder of the runtime's.
const FOLDER = '/files';

const userFiles = new Map();

// The files a program finds in its folder: its examples, then the user's, those that w
// wrote as links to download them.
function listFiles(name) {
  const list = document.getElementById('files');
  const names = new Set([...PROGRAMS[name].examples, ...userFiles.keys()]);
  list.replaceChildren();
  for (const fileName of names) {
    if (list.childNodes.length) list.append(', ');
    const url = offered.get(fileName);
    if (!url) {
      list.append(fileName);
      continue;
    }
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.title = `Download ${fileName}`;
    link.textContent = fileName;
    list.append(link);
  }
}

// The files that the run key w wrote, by name: the address of each one's download.
const offered = new Map();

// A file that w has written: it joins the user's files, for every later start too, and is
// offered for download.
function offerFile(name, bytes) {
  userFiles.set(name, bytes.slice());
  if (offered.has(name)) URL.revokeObjectURL(offered.get(name));
  offered.set(name, URL.createObjectURL(new Blob([bytes], { type: 'text/plain' })));
  listFiles(current);
}

// A file of the user's that replaces one w wrote is the user's own again.
function forgetOffered(name) {
  if (!offered.has(name)) return;
  URL.revokeObjectURL(offered.get(name));
  offered.delete(name);
}

// Writes a file into a program's folder, replacing one of that name; the reason when
// its file system refuses it.
function writeUserFile(fs, name, bytes) {
  try {
    fs.writeFile(`${FOLDER}/${name}`, bytes);
    return null;
  } catch (error) {
    return error.code || error.message || String(error);
  }
}

// Whether the menu's load entry takes the name as it is typed: counted in characters
// (code points, as the programs count them), and no blank where the programs end a word.
function menuTakes(name) {
  return [...name].length <= MAX_NAME && !/[ \t\r\n\v\f]/.test(name);
}

async function addFiles(files) {
  const notes = [];
  for (const file of files) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const refused = session ? session.addFile(file.name, bytes) : null;
    if (refused) {
      notes.push(`${file.name}: cannot be added (${refused})`);
      continue;
    }
    userFiles.set(file.name, bytes);
    forgetOffered(file.name);
    if (!menuTakes(file.name)) {
      notes.push(`${file.name}: the menu takes a name of at most ${MAX_NAME} characters without blanks; rename the file to load it`);
    }
  }
  document.getElementById('file-note').textContent = notes.join('; ');
  listFiles(current);
}

document.getElementById('picker').addEventListener('change', (event) => addFiles(event.target.files));
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  if (event.dataTransfer && event.dataTransfer.files.length) addFiles(event.dataTransfer.files);
});

// ---- GIF recording of the pages shown ----

// A recording ends by itself before its GIF would pass this size (a busy board at 60
// frames a second adds about 1 MB a second), since it is held in memory until offered.
// Tests set window.cellsRecordLimit, in bytes, to reach it soon.
const RECORD_LIMIT_MB = 100;

// Each frame is held until the next one comes, since its delay is the time until then, on
// a timeline in whole centiseconds that does not drift. Viewers show delays under 2 cs
// slower than asked, so a frame that would be shown for less is replaced by the next, and
// a page like the one held only lengthens its time, up to the longest delay a GIF holds.
class Recording {
  constructor(limit) {
    this.gif = GIFEncoder();
    this.limit = limit;
    this.held = null;
    this.startMs = null;
    this.writtenCs = 0;
    this.count = 0;
    this.largest = 0;
  }

  // False when the recording is full: it has kept what it could and must be finished.
  add(page, colours, atMs) {
    if (this.startMs === null) this.startMs = atMs;
    const palette = [];
    for (let i = 0; i < 16; i++) palette.push([colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]]);
    if (this.held && this.csAt(atMs) - this.writtenCs < 60000 && sameFrame(this.held, page, palette)) return true;
    if (this.held && this.csAt(atMs) - this.writtenCs >= 2) {
      // Room for the frame held and the one that would then be held: a frame is never
      // much larger than the largest so far.
      if (this.gif.bytesView().length + 2 * this.largest + 1 > this.limit) return false;
      this.writeHeld(atMs);
    }
    this.held = { index: page.slice(), palette };
    return true;
  }

  csAt(ms) { return Math.round((ms - this.startMs) / 10); }

  writeHeld(untilMs) {
    const delayCs = Math.max(2, this.csAt(untilMs) - this.writtenCs);
    const before = this.gif.bytesView().length;
    this.gif.writeFrame(this.held.index, WIDTH, HEIGHT,
                        { palette: this.held.palette, delay: delayCs * 10, repeat: 0 });
    this.largest = Math.max(this.largest, this.gif.bytesView().length - before);
    this.writtenCs += delayCs;
    this.count++;
  }

  finish(atMs) {
    if (this.held) this.writeHeld(atMs);
    this.gif.finish();
    return this.count ? new Blob([this.gif.bytesView()], { type: 'image/gif' }) : null;
  }
}

function sameFrame(held, page, palette) {
  for (let i = 0; i < 16; i++) {
    for (let c = 0; c < 3; c++) if (held.palette[i][c] !== palette[i][c]) return false;
  }
  const a = held.index, b = page;
  for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
  return true;
}

let recording = null;

// Offers what was recorded; why says what ended the recording when it was not the button.
function stopRecording(why = '') {
  if (!recording) return;
  const blob = recording.finish(performance.now());
  recording = null;
  recordButton.textContent = 'Record GIF';
  document.getElementById('record-note').textContent = why;
  if (!blob) return;
  if (download.href) URL.revokeObjectURL(download.href);
  download.href = URL.createObjectURL(blob);
  download.download = `${current}.gif`;
  download.textContent = `Download ${current}.gif (${sizeText(blob.size)})`;
  download.hidden = false;
}

const sizeText = (bytes) => (bytes >= 1024 * 1024 ? `${Math.round(bytes / (1024 * 1024))} MB`
                                                  : `${Math.ceil(bytes / 1024)} KB`);

function recordPage(page, colours, atMs) {
  if (recording && !recording.add(page, colours, atMs)) {
    stopRecording(`The recording stopped at its limit of ${sizeText(recording.limit)}.`);
  }
}

recordButton.addEventListener('click', () => {
  if (recording) {
    stopRecording();
  } else {
    recording = new Recording(window.cellsRecordLimit || RECORD_LIMIT_MB * 1024 * 1024);
    recordButton.textContent = 'Stop recording';
    document.getElementById('record-note').textContent = '';
  }
  terminal.focus();
});

// ---- The help: the README's tables of keys, which the build puts beside the page ----

// The tables of a Markdown text whose header begins with Key, Mouse or Button, each with
// the title of the section it stands in, as { title, rows: [[first cell, second], ...] }.
function keyTables(markdown) {
  const tables = [];
  let title = '';
  let table = null;
  const lines = markdown.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].trim();
    const heading = line.match(/^#+\s+(.*)$/);
    if (heading) title = heading[1];
    if (!line.startsWith('|')) {
      table = null;
      continue;
    }
    const cells = line.replace(/^\||\|$/g, '').split(/(?<!\\)\|/).map((cell) => cell.trim().replace(/\\\|/g, '|'));
    if (!table) {
      if (/^(Keys?|Mouse|Button)\b/i.test(cells[0]) && /^\|[-:| ]+\|$/.test((lines[i + 1] || '').trim())) {
        table = { title, rows: [] };
        tables.push(table);
        i++;  // the rule under the header
      }
      continue;
    }
    table.rows.push(cells);
  }
  return tables;
}

// A cell's Markdown as nodes: `code` as kbd (keys) or code, the rest as text.
function inlineNodes(text, codeTag) {
  return text.split('`').map((part, i) => {
    if (i % 2 === 0) return document.createTextNode(part);
    const element = document.createElement(codeTag);
    element.textContent = part;
    return element;
  });
}

// One table of the help. What the README says for its own readers stays out: the mark of
// an extension (* ), a pointer to the text around ("(see below)"); a row for one program
// alone ("(`vekcell`) ...") is marked for it.
function helpTable({ title, rows }) {
  const section = document.createElement('section');
  const heading = document.createElement('h2');
  heading.textContent = title;
  const table = document.createElement('table');
  for (const [keys, what = ''] of rows) {
    const row = table.insertRow();
    let text = what.replace(/^\*\s+/, '').replace(/\s*\(see (below|above)\)/g, '');
    const only = text.match(/^\(`(\w+)`\)\s+/);
    if (only && PROGRAMS[only[1]]) {
      row.dataset.program = only[1];
      text = text.slice(only[0].length);
    }
    row.insertCell().append(...inlineNodes(keys, 'kbd'));
    row.insertCell().append(...inlineNodes(text, 'code'));
  }
  section.append(heading, table);
  return section;
}

async function loadHelp() {
  const response = await fetch('README.md');
  if (!response.ok) return;
  const keys = document.getElementById('keys');
  keys.append(...keyTables(await response.text()).map(helpTable));
  keys.hidden = false;
  showHelpFor(current);
}

// The rows for one program alone show while it is the one on the page.
function showHelpFor(name) {
  for (const row of document.querySelectorAll('#keys tr[data-program]')) row.hidden = row.dataset.program !== name;
}


// ---- The status line under the canvas ----

const statusLine = document.getElementById('status');

// The program's line about the run (program, generation, pace, wrap-around, view, held,
// what w did, and whatever else the program puts there), as the window's title shows it;
// the tab shows it too while the run goes.
function showStatus(text) {
  statusLine.textContent = text;
  document.title = text;
}

// Graphics mode begins or ends: between runs the last line stays, dimmed with the canvas,
// and the tab names the program.
function statusOpen(open) {
  if (open) statusLine.textContent = '';
  statusLine.classList.toggle('open', open);
  if (!open) document.title = current;
}

// ---- One start of a program ----

function scaleCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const room = Math.max(WIDTH, (document.documentElement.clientWidth - 32) * ratio);
  const scale = Math.max(1, Math.floor(room / WIDTH));
  canvas.style.width = `${(WIDTH * scale) / ratio}px`;
  canvas.style.height = `${(HEIGHT * scale) / ratio}px`;
}
window.addEventListener('resize', scaleCanvas);
scaleCanvas();

// The program's side of the page (console_web.cpp and display_web.cpp say what each
// call means). The program is suspended in one of the waits whenever the page runs.
class Session {
  constructor(name, onEnd) {
    this.name = name;
    this.onEnd = onEnd;
    this.input = [];
    this.signalNumber = 0;
    this.waiter = null;
    this.timer = null;
    this.alive = true;
    this.module = null;
    this.fps = -1;
    this.lastFrameMs = 0;
    this.resumedMs = null;
  }

  hooks() {
    return {
      write: (bytes) => {
        if (timing.menuMs === null && new TextDecoder().decode(bytes).includes('Wellcome')) {
          timing.menuMs = performance.now();
        }
        terminal.write(bytes);
      },
      takeInput: (max) => Uint8Array.from(this.input.splice(0, max)),
      signal: () => this.signalNumber,
      waitForInput: (ms, wakeUp) => {
        this.waiter = wakeUp;
        this.waitsForInput = true;
        if (ms >= 0) this.timer = setTimeout(() => this.wake(), ms);
      },
      takeMouse: (max) => this.takeMouse(max),
      openCanvas: (fps) => {
        this.fps = fps;
        this.mouse = [];
        canvas.classList.add('open');
        statusOpen(true);
      },
      closeCanvas: () => {
        canvas.classList.remove('open');
        statusOpen(false);
      },
      status: showStatus,
      offerFile,
      show: (rgba, page, colours) => {
        const start = performance.now();
        context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                                           WIDTH, HEIGHT), 0, 0);
        recordPage(page, colours, start);
        if (this.resumedMs !== null && timing.frames.length < 100000) {
          const end = performance.now();
          timing.frames.push(end - this.resumedMs);
          timing.puts.push(end - start);
        }
      },
      waitForFrame: (wakeUp) => {
        this.waiter = wakeUp;
        this.paceFrame();
      },
    };
  }

  // The next frame is due at the display's refresh, no sooner than 1/fps after the last
  // one, or (fps 0) as soon as the browser has had its turn.
  paceFrame() {
    const resume = () => {
      this.lastFrameMs = performance.now();
      this.resumedMs = this.lastFrameMs;
      this.wake();
    };
    if (this.fps === 0) {
      const channel = new MessageChannel();
      channel.port1.onmessage = resume;
      channel.port2.postMessage(null);
      return;
    }
    const period = this.fps > 0 ? 1000 / this.fps : 0;
    const due = this.lastFrameMs + period;
    const tick = (now) => {
      if (!this.alive) return;
      // Half a refresh early is on time: the frame is then shown at this refresh.
      if (now + 8 >= due) resume(); else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  wake() {
    clearTimeout(this.timer);
    this.timer = null;
    this.waitsForInput = false;
    const wakeUp = this.waiter;
    this.waiter = null;
    if (!wakeUp || !this.alive) return;
    try {
      wakeUp();
    } catch (error) {
      // The program's exit unwinds through here; onExit has already said how it ended.
      if (!(error && error.name === 'ExitStatus')) throw error;
    }
  }

  type(data) {
    const bytes = encoder.encode(data);
    for (const byte of bytes) {
      if (byte === 3) this.signalNumber = 2;  // Ctrl-C interrupts, as in a terminal
      else this.input.push(byte);
    }
    this.wake();
  }

  // A pointer event on the canvas for the program (display_web.cpp's takeMouse): kind,
  // button, and the page's pixel. A motion replaces a motion of the same kind and button
  // still waiting, so a program that is busy gets the pointer's latest place, not a
  // backlog; the queue is bounded all the same. A program waiting for input wakes; one
  // waiting for its next frame takes the events then.
  pointer(kind, button, x, y) {
    const queue = this.mouse || (this.mouse = []);
    const n = queue.length;
    const motion = kind === POINTER.drag || kind === POINTER.move;
    if (motion && n >= 4 && queue[n - 4] === kind && queue[n - 3] === button) {
      queue[n - 2] = x;
      queue[n - 1] = y;
    } else if (n < 4 * 256) {
      queue.push(kind, button, x, y);
    }
    if (this.waitsForInput) this.wake();
  }

  takeMouse(max) {
    return Int32Array.from((this.mouse || []).splice(0, 4 * max));
  }

  // Asks the program to end (as by SIGTERM) and wakes it so that it notices.
  stop() {
    this.signalNumber = 15;
    this.wake();
  }

  // Null when the file is there for the program (or will be at its start).
  addFile(name, bytes) {
    return this.module ? writeUserFile(this.module.FS, name, bytes) : null;
  }

  end(message) {
    if (!this.alive) return;
    this.alive = false;
    clearTimeout(this.timer);
    canvas.classList.remove('open');
    statusOpen(false);
    this.onEnd(message);
  }

  async start(args) {
    const program = PROGRAMS[this.name];
    const factory = await loadFactory(this.name);
    this.module = await factory({
      arguments: args,
      cellsPage: this.hooks(),
      // The folder before the examples are embedded into it, the user's files after them,
      // so that one of an example's name replaces it, as it did when it was added.
      preRun: [(module) => {
        module.FS.mkdirTree(FOLDER);
        module.FS.chdir(FOLDER);
      }],
      onRuntimeInitialized() {
        if (!program.examples.length) {
          program.examples = this.FS.readdir(FOLDER).filter((n) => n !== '.' && n !== '..').sort();
        }
        for (const [name, bytes] of userFiles) writeUserFile(this.FS, name, bytes);
        listFiles(current);
      },
      print: (text) => terminal.write(`${text}\r\n`),
      printErr: (text) => terminal.write(`${text}\r\n`),
      onExit: (code) => this.end(code === 0 ? `${this.name} has ended.`
                                            : `${this.name} has ended with exit code ${code}.`),
      onAbort: (what) => this.end(`${this.name} stopped: ${what}`),
    });
  }
}

const factories = {};
function loadFactory(name) {
  if (!factories[name]) {
    factories[name] = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = `${name}.js`;
      script.onload = () => resolve(window[PROGRAMS[name].factory]);
      script.onerror = () => reject(new Error(`cannot load ${name}.js`));
      document.head.appendChild(script);
    });
  }
  return factories[name];
}

// ---- The mouse and touch on the canvas ----

// tools.h's MouseEvent: the kinds, and the buttons 1 left, 2 middle, 3 right (0 none).
const POINTER = { press: 0, drag: 1, release: 2, move: 3 };

// The page's pixel under a pointer event, at whatever size the canvas is shown.
function pagePixel(event) {
  const box = canvas.getBoundingClientRect();
  return [Math.floor(((event.clientX - box.left) * WIDTH) / box.width),
          Math.floor(((event.clientY - box.top) * HEIGHT) / box.height)];
}

// Mouse, pen and touch alike through pointer events: a touch paints as the left button
// does. The canvas keeps the pointer while a button is held, so that a stroke that leaves
// it still ends; the browser's own gestures and menu stay off the canvas.
function watchPointer() {
  let held = 0;
  // Only a run takes the pointer: clicks on the canvas at the menu paint nothing later.
  const send = (kind, event) => {
    if (!session || !canvas.classList.contains('open')) return;
    const [x, y] = pagePixel(event);
    session.pointer(kind, held, x, y);
  };
  canvas.style.touchAction = 'none';
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('pointerdown', (event) => {
    if (held) return;
    held = ({ 0: 1, 1: 2, 2: 3 })[event.button] || 0;
    if (!held) return;
    canvas.setPointerCapture(event.pointerId);
    send(POINTER.press, event);
  });
  canvas.addEventListener('pointermove', (event) => send(held ? POINTER.drag : POINTER.move, event));
  const release = (event) => {
    if (!held) return;
    send(POINTER.release, event);
    held = 0;
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
}
watchPointer();

// For the page's tests: the running program's file system (what w wrote), or null.
window.cellsFileSystem = () => (session && session.module ? session.module.FS : null);

// ---- Starting, switching and starting again ----

// Only the programs' own names: an inherited property such as constructor is none.
let current = Object.hasOwn(PROGRAMS, params.get('program')) ? params.get('program') : 'hazocell';
let session = null;
let next = null;  // the program to start once the running one has ended

// Options for the program from the page's address: ?fps=30&seed=7&cyclic=off.
function programArguments() {
  const args = [];
  for (const name of ['fps', 'seed', 'cyclic']) {
    if (params.has(name)) args.push(`--${name}`, params.get(name));
  }
  return args;
}

function showProgram(name) {
  for (const button of document.querySelectorAll('#programs button')) {
    button.setAttribute('aria-pressed', String(button.dataset.program === name));
  }
  document.getElementById('example').textContent = PROGRAMS[name].example;
  showHelpFor(name);
  listFiles(name);
  document.title = name;
}

function start(name) {
  current = name;
  next = null;
  showProgram(name);
  ended.hidden = true;
  terminal.reset();
  terminal.focus();
  session = new Session(name, (message) => {
    session = null;
    stopRecording();
    if (next) {
      start(next);
      return;
    }
    document.getElementById('ended-text').textContent = message;
    ended.hidden = false;
    terminal.write(`\r\n\x1b[0m[${message} Press Enter or the button to start again.]\r\n`);
  });
  session.start(programArguments()).catch((error) => session && session.end(`${name} could not start: ${error.message}`));
}

function switchTo(name) {
  if (!session) {
    start(name);
    return;
  }
  next = name;
  const running = session;
  running.stop();
  // A program that does not notice the request is left behind.
  setTimeout(() => {
    if (running.alive && session === running) running.end('');
  }, 1000);
}

terminal.onData((data) => {
  if (session) session.type(data);
  else if (data === '\r') start(current);
});
for (const button of document.querySelectorAll('#programs button')) {
  button.addEventListener('click', () => switchTo(button.dataset.program));
}
document.getElementById('restart').addEventListener('click', () => start(current));
canvas.addEventListener('click', () => terminal.focus());

loadHelp().catch(() => {});
start(current);
