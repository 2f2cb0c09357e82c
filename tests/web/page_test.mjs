// The page in a real browser: headless Chromium, driven as a user would, through the keys
// typed into the page's terminal and what the canvas shows (screenshots).
//
//   node page_test.mjs SCENARIO WEB_DIR FIXTURES_DIR
//
// Without Chromium the test is skipped (exit code 77), except in CI.
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromiumPath, launch, serve } from './browser.mjs';
import { decodePng } from './png.mjs';

const [scenario, webDir, fixturesDir] = process.argv.slice(2);

// Colour register col(i) holds (i, 0, 4i + 3) in 6 bits; the canvas shows it in 8 bits.
const to8bit = (v) => Math.round((v * 255) / 63);
const ramp = (i) => [to8bit(i), 0, to8bit(4 * i + 3)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// before runs in the page ahead of its scripts.
async function openPage(browser, site, query = '', before = null, ...args) {
  const page = await browser.newPage();
  if (before) await page.evaluateOnNewDocument(before, ...args);
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
  await page.goto(site.url + query);
  await waitForText(page, 'Wellcome');
  return page;
}

function terminalText(page) {
  return page.$eval('.xterm-rows', (rows) => rows.innerText.replace(/\u00a0/g, ' '));
}

async function waitForText(page, text, timeout = 10000) {
  try {
    await page.waitForFunction((t) => {
      const rows = document.querySelector('.xterm-rows');
      return rows && rows.innerText.replace(/\u00a0/g, ' ').includes(t);
    }, { timeout, polling: 50 }, text);
  } catch {
    assert.fail(`the terminal never showed "${text}"; it shows:\n${await terminalText(page)}`);
  }
}

async function type(page, text) {
  await page.keyboard.type(text, { delay: 20 });
}

// The canvas as shown: scale is the whole number of screen pixels per page pixel.
async function capture(page) {
  const shot = decodePng(await (await page.$('#screen')).screenshot());
  const scale = shot.width / 640;
  assert.equal(scale, Math.round(scale), 'the canvas is scaled by a whole number');
  shot.scale = scale;
  shot.at = (x, y) => shot.rgb(Math.floor((x + 0.5) * scale), Math.floor((y + 0.5) * scale));
  return shot;
}

// Screenshots until one satisfies ready; the last one otherwise.
async function captureWhen(page, ready, what, timeout = 8000) {
  const until = Date.now() + timeout;
  for (;;) {
    const shot = await capture(page);
    if (ready(shot)) return shot;
    if (Date.now() > until) assert.fail(`the canvas never showed ${what}`);
    await sleep(50);
  }
}

// What a screenshot shows of the board: one pixel of every cell.
function cellsOf(shot) {
  const cells = [];
  for (let x = 0; x < 64; x++) for (let y = 0; y < 32; y++) cells.push(shot.at(10 * x + 5, 10 * y + 5).join());
  return cells.join('|');
}

const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// Cells given as [x, y, step, dx?]: the pixel dx (default 5) right of the cell's left edge,
// on its middle row, shows ramp step `step`.
function expectCells(shot, cells) {
  for (const [x, y, step, dx = 5] of cells) {
    assert.deepEqual(shot.at(10 * x + dx, 10 * y + 5), ramp(step), `cell ${x},${y} +${dx}`);
  }
}

function showsCells(cells) {
  return (shot) => cells.every(([x, y, step, dx = 5]) => same(shot.at(10 * x + dx, 10 * y + 5), ramp(step)));
}

// The legend: the line across at y 320, and texts in colour 15 where the legend puts them.
function expectLegend(shot, texts) {
  for (let x = 0; x < 640; x += 7) assert.deepEqual(shot.at(x, 320), ramp(15), `legend line at x ${x}`);
  for (const [x, y, width] of texts) assert.ok(hasText(shot, x, y, width), `legend text at ${x},${y}`);
}

// Text in colour 15 in the 8-pixel row of glyphs from (x, y), width pixels wide.
function hasText(shot, x, y, width) {
  let ink = 0;
  for (let dy = 0; dy < 8; dy++) for (let dx = 0; dx < width; dx++) ink += same(shot.at(x + dx, y + dy), ramp(15));
  return ink > width;
}

// Every page pixel is a solid square of scale x scale screen pixels: no smoothing.
function expectCrisp(shot, x0, y0, size) {
  for (let y = y0; y < y0 + size; y++) {
    for (let x = x0; x < x0 + size; x++) {
      const colour = shot.rgb(x * shot.scale, y * shot.scale);
      for (let k = 0; k < shot.scale * shot.scale; k++) {
        const px = x * shot.scale + (k % shot.scale), py = y * shot.scale + Math.floor(k / shot.scale);
        assert.deepEqual(shot.rgb(px, py), colour, `page pixel ${x},${y}`);
      }
    }
  }
}

async function canvasOpen(page) {
  return page.$eval('#screen', (canvas) => canvas.classList.contains('open'));
}

// Drops the files, given as [name, bytes], on the page in one drop.
async function dropFiles(page, files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const [fileName, content] of list) transfer.items.add(new File([new Uint8Array(content)], fileName));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(([name, bytes]) => [name, [...bytes]]));
  const last = files[files.length - 1][0];
  await page.waitForFunction((n) => document.getElementById('files').textContent.includes(n), {}, last);
}

const dropFile = (page, name, bytes) => dropFiles(page, [[name, bytes]]);

async function endAndStartAgain(page, welcome) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('screen').classList.contains('open'));
  await type(page, '0');
  await page.waitForSelector('#ended:not([hidden])');
  await page.keyboard.press('Enter');
  await waitForText(page, welcome);
}

// The GIF the page offers for download under the name.
async function offeredGif(page, name) {
  await page.waitForSelector('#download:not([hidden])');
  assert.equal(await page.$eval('#download', (a) => a.download), name);
  return Buffer.from(await page.$eval('#download', async (a) => {
    const data = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    return [...data];
  }));
}

// The frames of a GIF, counted block by block.
function gifFrames(bytes) {
  assert.equal(bytes.toString('latin1', 0, 6), 'GIF89a');
  const packed = bytes[10];
  let at = 13 + (packed & 0x80 ? 3 << ((packed & 7) + 1) : 0);
  const skipBlocks = () => {
    while (bytes[at] !== 0) at += bytes[at] + 1;
    at++;
  };
  let frames = 0;
  for (;;) {
    const kind = bytes[at++];
    if (kind === 0x3b) return { frames, width: bytes.readUInt16LE(6), height: bytes.readUInt16LE(8) };
    if (kind === 0x21) {
      at++;
      skipBlocks();
    } else if (kind === 0x2c) {
      frames++;
      const local = bytes[at + 8];
      at += 9 + (local & 0x80 ? 3 << ((local & 7) + 1) : 0) + 1;
      skipBlocks();
    } else {
      assert.fail(`GIF block ${kind} at ${at - 1}`);
    }
  }
}

const scenarios = {
  // The menu's keys, an example pattern, the run keys p, s and Esc, and 0 with a new start.
  async menuAndRun(browser, site) {
    const page = await openPage(browser, site);
    await type(page, '3');
    await waitForText(page, '3) Cyclic (Off)');
    await type(page, '3');
    await waitForText(page, '3) Cyclic (On)');

    await type(page, '1');
    await waitForText(page, 'Please enter the file name');
    await type(page, 'glider.txt\r');
    await waitForText(page, 'x:6 y:5 v:1');
    const first = await capture(page);
    await captureWhen(page, (shot) => cellsOf(shot) !== cellsOf(first), 'the glider moving');

    // p holds the next frame until a key, which does nothing else.
    await type(page, 'p');
    await sleep(300);
    const held = await capture(page);
    await sleep(400);
    const still = await capture(page);
    assert.equal(cellsOf(still), cellsOf(held), 'p holds the frame');
    await type(page, 'x');
    await captureWhen(page, (shot) => cellsOf(shot) !== cellsOf(still), 'the run going on after the key');

    // s: the statistics screen until a key, then the board again.
    await type(page, 's');
    await captureWhen(page, (shot) => same(shot.at(320, 320), ramp(0)) && hasText(shot, 0, 0, 120),
                      'the statistics screen');
    await type(page, 'x');
    await captureWhen(page, (shot) => same(shot.at(320, 320), ramp(15)), 'the board after the statistics');

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('screen').classList.contains('open'));
    await waitForText(page, '0) Exit');

    // decay.txt fades to a still row of just under 0.2, 0.4, 0.2 (0.199999571 and
    // 0.399999619): colours 2, 5, 2.
    await type(page, '1');
    await waitForText(page, 'Please enter the file name');
    await type(page, 'decay.txt\r');
    const row = [[31, 15, 2], [32, 15, 5], [33, 15, 2], [30, 15, 0], [32, 14, 0], [0, 0, 0]];
    const shot = await captureWhen(page, showsCells(row), 'the still row of decay.txt');
    expectCells(shot, row);
    expectLegend(shot, [[0, 330, 136], [502, 330, 136], [550, 340, 88]]);
    expectCrisp(shot, 310, 150, 30);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('screen').classList.contains('open'));
    await type(page, '0');
    await page.waitForSelector('#ended:not([hidden])');
    assert.equal(await page.$eval('#ended-text', (e) => e.textContent), 'hazocell has ended.');
    await page.click('#restart');
    await waitForText(page, 'Wellcome to Hazo Life!');
    assert.equal(await page.$eval('#ended', (e) => e.hidden), true);
    await type(page, '3');
    await waitForText(page, '3) Cyclic (Off)');
    assert.deepEqual(page.problems, []);
  },

  // The switch to vekcell and back, its two views, Ctrl-C and Enter to start again.
  async vekcell(browser, site) {
    const page = await openPage(browser, site);
    await page.click('#programs button[data-program="vekcell"]');
    await waitForText(page, 'Wellcome to VEK Life!');
    assert.equal(await page.$eval('#files', (e) => e.textContent.includes('vglider.txt')), true);

    await type(page, '1vblink.txt\r');
    // From the second step on the blinker's cells are (1, 1): projection 0.5, colour 7.
    const projection = await captureWhen(page, showsCells([[32, 15, 7]]), 'the blinker in the projection view');
    expectLegend(projection, [[0, 330, 128], [390, 330, 248], [480, 340, 160]]);
    await type(page, 'v');
    await captureWhen(page, showsCells([[32, 15, 15, 3], [32, 15, 15, 7]]), 'both discs in the component view');
    await type(page, 'v');
    await captureWhen(page, showsCells([[32, 15, 7]]), 'the projection view again');

    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await page.waitForSelector('#ended:not([hidden])');
    assert.equal(await page.$eval('#ended-text', (e) => e.textContent), 'vekcell has ended with exit code 130.');
    await page.keyboard.press('Enter');
    await waitForText(page, 'Wellcome to VEK Life!');

    await page.click('#programs button[data-program="hazocell"]');
    await waitForText(page, 'Wellcome to Hazo Life!');
    await page.focus('.xterm-helper-textarea');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])');
    assert.deepEqual(page.problems, []);
  },

  // Each program lists the files of patterns/ as its examples, but those that the README's
  // table of examples gives to the other program; each can be loaded from the menu.
  async examples(browser, site) {
    const top = join(fixturesDir, '..', '..');
    const owners = new Map();
    for (const [, file, owner] of readFileSync(join(top, 'README.md'), 'utf8')
      .matchAll(/^\| `([^`]+)` \| (hazocell|vekcell) \|/gm)) owners.set(file, owner);
    const files = readdirSync(join(top, 'patterns')).sort();
    const page = await openPage(browser, site);
    for (const [program, welcome] of [['hazocell', 'Wellcome to Hazo Life!'], ['vekcell', 'Wellcome to VEK Life!']]) {
      await page.click(`#programs button[data-program="${program}"]`);
      await waitForText(page, welcome);
      const expected = files.filter((file) => (owners.get(file) || program) === program);
      await page.waitForFunction((n) => document.getElementById('files').textContent.split(', ').length === n,
                                 {}, expected.length);
      assert.deepEqual(await page.$eval('#files', (e) => e.textContent.split(', ')), expected, program);
      for (const file of expected) {
        await type(page, `1${file}\r`);
        await page.waitForFunction(() => document.getElementById('screen').classList.contains('open'));
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !document.getElementById('screen').classList.contains('open'));
        await waitForText(page, '0) Exit');
      }
    }
    assert.deepEqual(page.problems, []);
  },

  // The help lists every row of the README's tables of the menu's and the run's keys, the
  // rows for vekcell alone only while vekcell is on the page.
  async help(browser, site) {
    const readme = readFileSync(join(fixturesDir, '..', '..', 'README.md'), 'utf8');
    const rows = [];
    for (const title of ['The menu', 'During a run']) {
      const section = readme.split(`\n## ${title}\n`)[1].split('\n## ')[0];
      for (const line of section.split('\n')) {
        const cells = line.match(/^\| (.+?) \| (.+) \|$/);
        if (cells && cells[1] !== 'Key') rows.push({ keys: cells[1].replaceAll('`', ''), vekcell: cells[2].replace(/^\*\s+/, '').startsWith('(`vekcell`)') });
      }
    }
    assert.ok(rows.some((row) => row.keys === 'p') && rows.some((row) => row.keys === '1'), 'the README has key tables');
    const page = await openPage(browser, site);
    const shown = () => page.$$eval('#keys tr:not([hidden])', (trs) => trs.map((tr) => tr.cells[0].textContent));
    await page.waitForSelector('#keys:not([hidden])');
    assert.deepEqual(await shown(), rows.filter((row) => !row.vekcell).map((row) => row.keys), 'hazocell');
    await page.click('#programs button[data-program="vekcell"]');
    await waitForText(page, 'Wellcome to VEK Life!');
    assert.deepEqual(await shown(), rows.map((row) => row.keys), 'vekcell');
    const run = await page.$$eval('#keys tr', (trs) => trs.map((tr) => tr.cells[1].textContent));
    assert.ok(run.includes('switches between the projection view and the component view'), 'v without its program mark');
    assert.ok(run.includes('holds the run at the frame on screen, and lets it go on'), 'Space without the extension mark');
    assert.deepEqual(page.problems, []);
  },

  // The program named in the page's address; any other name starts hazocell, also one
  // that every object has (constructor, __proto__).
  async address(browser, site) {
    const cases = [['?program=vekcell', 'Wellcome to VEK Life!', 'vekcell'],
                   ['?program=constructor', 'Wellcome to Hazo Life!', 'hazocell'],
                   ['?program=__proto__', 'Wellcome to Hazo Life!', 'hazocell'],
                   ['?program=toString', 'Wellcome to Hazo Life!', 'hazocell'],
                   ['?program=nothing', 'Wellcome to Hazo Life!', 'hazocell']];
    for (const [query, welcome, program] of cases) {
      const page = await openPage(browser, site, query);
      await waitForText(page, welcome);
      const pressed = await page.$eval('#programs button[aria-pressed="true"]', (b) => b.dataset.program);
      assert.equal(pressed, program, query);
      assert.deepEqual(page.problems, [], query);
      await page.close();
    }
  },

  // Pattern files of the user's own, dropped on the page, run under their own names, in
  // this start and the next, whatever the names (the runtime's folders, an example's);
  // one picked with a name the menu cannot take gets a note.
  async userFiles(browser, site) {
    const page = await openPage(browser, site);
    // still.txt: a block of 1, a cell of 0.2 and a cell of 0.4, none of them changing; each
    // file adds a block of its own, from (44 + 3 i, 25) for the i-th name.
    const still = readFileSync(join(fixturesDir, 'e2e', 'still.txt'), 'latin1').replace(/E\n$/, '');
    const names = ['tmp', 'dev', 'proc', 'home', 'glider.txt', 'still.txt'];
    const block = (i) => [0, 1].flatMap((dx) => [25, 26].map((y) => [44 + 3 * i + dx, y]));
    const record = ([x, y]) => `${x}\n${y}\n1\n`;
    await dropFiles(page, names.map((name, i) => [name, Buffer.from(`${still}${block(i).map(record).join('')}E\n`)]));
    assert.equal(await page.$eval('#file-note', (e) => e.textContent), '');
    const listed = await page.$eval('#files', (e) => e.textContent.split(', '));
    for (const name of names) assert.equal(listed.filter((n) => n === name).length, 1, `${name} listed once`);
    const cells = [[10, 10, 15], [11, 11, 15], [30, 5, 3], [40, 20, 6], [0, 0, 0], [20, 20, 0]];
    for (const [name, again] of [['still.txt', false], ['tmp', true], ['glider.txt', true]]) {
      if (again) await endAndStartAgain(page, 'Wellcome to Hazo Life!');
      await type(page, `1${name}\r`);
      const own = names.map((n, i) => [...block(i)[0], n === name ? 15 : 0]);
      const shot = await captureWhen(page, showsCells([...cells, ...own]), `the dropped still pattern ${name}`);
      if (name === 'still.txt') expectCrisp(shot, 95, 95, 30);
    }

    // A picked file joins the list; a name the menu cannot take gets a note.
    const folder = mkdtempSync(join(tmpdir(), 'cells-page-'));
    try {
      writeFileSync(join(folder, 'picked.txt'), '1\n1\n1\nE\n');
      await (await page.$('#picker')).uploadFile(join(folder, 'picked.txt'));
      await page.waitForFunction(() => document.getElementById('files').textContent.includes('picked.txt'));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    // Names are counted in characters, as the menu counts them, and blanks are those that
    // end a typed word.
    const cases = [['a pattern with blanks.txt', true], ['tab\tname', true], ['twelve_chars', true],
                   ['\u{1F600}'.repeat(5) + '.txt', false], ['\u00e9'.repeat(11), false], ['no\u00a0break', false]];
    for (const [name, noted] of cases) {
      await dropFile(page, name, Buffer.from('1\n1\n1\nE\n'));
      const note = await page.$eval('#file-note', (e) => e.textContent);
      assert.equal(note.includes('rename the file'), noted, `${JSON.stringify(name)}: "${note}"`);
    }
    const emoji = '\u{1F600}'.repeat(5) + '.txt';
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('screen').classList.contains('open'));
    await type(page, `1${emoji}\r`);
    await waitForText(page, 'x:1 y:1 v:1');
    assert.deepEqual(page.problems, []);
  },

  // The status line under the canvas comes from the program, as the window's title: the
  // generation, pace, wrap-around, view, held and what w did. w's file joins the list, is
  // offered for download and holds the board on screen.
  async statusAndWrite(browser, site) {
    const page = await openPage(browser, site);
    const status = () => page.$eval('#status', (e) => e.textContent);
    const waitForStatus = async (pattern) => {
      try {
        await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
                                   { timeout: 8000, polling: 50 }, pattern.source);
      } catch {
        assert.fail(`the status never matched ${pattern}; it shows "${await status()}"`);
      }
      return status();
    };
    assert.equal(await status(), '');
    await dropFile(page, 'still.txt', readFileSync(join(fixturesDir, 'e2e', 'still.txt')));
    await type(page, '3');
    await waitForText(page, '3) Cyclic (Off)');
    await type(page, '1still.txt\r');
    await waitForStatus(/^Hazo Game of Life \| frame of generation [1-9]\d* \| 60 fps \| wrap-around off \| brush 1$/);
    const [title, line] = await page.evaluate(() => [document.title, document.getElementById('status').textContent]);
    assert.equal(title, line, 'the tab shows the status');

    await type(page, ' ');
    const held = await waitForStatus(/ \| held \| brush 1$/);
    const gen = held.match(/generation (\d+)/)[1];
    // - slows the pace one step below the display's 60.
    await type(page, '-');
    await waitForStatus(new RegExp(`^Hazo Game of Life \\| frame of generation ${gen} \\| (?!60 )\\d+ fps \\| wrap-around off \\| held \\| brush 1$`));
    await type(page, 'w');
    await waitForStatus(new RegExp(` \\| (?!60 )\\d+ fps \\| wrap-around off \\| held \\| brush 1 \\| wrote hazocell-${gen}\\.txt$`));
    const name = `hazocell-${gen}.txt`;
    const link = await page.waitForSelector(`#files a[download="${name}"]`);
    assert.equal(await link.evaluate((a) => a.textContent), name);
    const text = await link.evaluate(async (a) => (await fetch(a.href)).text());
    assert.equal(text, '10\n10\n1\n10\n11\n1\n11\n10\n1\n11\n11\n1\n30\n5\n.2\n40\n20\n.4\nE\n');

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('status').classList.contains('open'));
    assert.equal(await page.title(), 'hazocell');
    assert.match(await status(), /^Hazo Game of Life \| frame of generation \d+ /, 'the last status stays between runs');

    // vekcell names its view; w's file stays in the list for the other program too.
    await page.click('#programs button[data-program="vekcell"]');
    await waitForText(page, 'Wellcome to VEK Life!');
    await page.waitForSelector(`#files a[download="${name}"]`);
    await type(page, '1vglider.txt\r');
    await waitForStatus(/^VEK Game of Life \| frame of generation \d+ \| 60 fps \| wrap-around on \| projection view \| brush life 1 death 0$/);
    await type(page, 'v');
    await waitForStatus(/ \| component view \| brush life 1 death 0$/);
    assert.deepEqual(page.problems, []);
  },

  // A recording that reaches its limit stops by itself, says so and offers what it has.
  async recordingLimit(browser, site) {
    const limit = 300 * 1024;
    const page = await openPage(browser, site, '', (bytes) => { window.cellsRecordLimit = bytes; }, limit);
    await page.click('#record');
    await type(page, '250 50\r');
    await page.waitForFunction(() => document.getElementById('record-note').textContent !== '', { timeout: 20000 });
    assert.equal(await page.$eval('#record-note', (e) => e.textContent), 'The recording stopped at its limit of 300 KB.');
    assert.equal(await page.$eval('#record', (e) => e.textContent), 'Record GIF');
    const bytes = await offeredGif(page, 'hazocell.gif');
    assert.ok(bytes.length <= limit, `${bytes.length} bytes`);
    assert.ok(gifFrames(bytes).frames >= 2);
    assert.deepEqual(page.problems, []);
  },

  // The mouse on the canvas while the run is held: a drag paints a line of cells in one
  // motion, the right button erases, a touch paints; w writes the board with them.
  async mouse(browser, site) {
    const page = await openPage(browser, site);
    await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1, hasTouch: true });
    await dropFile(page, 'still.txt', readFileSync(join(fixturesDir, 'e2e', 'still.txt')));
    await type(page, '1still.txt\r');
    await captureWhen(page, showsCells([[10, 10, 15], [40, 20, 6]]), 'the still pattern');
    await type(page, ' ');
    await sleep(300);
    const box = await (await page.$('#screen')).boundingBox();
    // The middle of page pixel (x, y) on the screen.
    const at = (x, y) => [box.x + ((x + 0.5) * box.width) / 640, box.y + ((y + 0.5) * box.height) / 350];
    await page.mouse.move(...at(25, 25));
    await page.mouse.down();
    await page.mouse.move(...at(205, 25), { steps: 1 });
    await page.mouse.up();
    await page.mouse.click(...at(105, 105), { button: 'right' });
    await page.touchscreen.tap(...at(305, 205));
    const line = [];
    for (let x = 2; x <= 20; x++) line.push([x, 2, 15]);
    await captureWhen(page, showsCells([...line, [10, 10, 0], [11, 10, 15], [30, 20, 15], [40, 20, 6]]),
                      'the line, the erased cell and the touched one');
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, / \| held \| brush 1 \| x 30 y 20 degree 1$/, 'the status names the touched cell');
    await type(page, 'w');
    const written = await page.waitForFunction(() => {
      const fs = window.cellsFileSystem();
      const name = fs && fs.readdir(fs.cwd()).find((n) => /^hazocell-\d+\.txt$/.test(n));
      return name ? fs.readFile(name, { encoding: 'utf8' }) : null;
    }, { polling: 50, timeout: 10000 });
    const cells = new Map([['10,11', '1'], ['11,10', '1'], ['11,11', '1'], ['30,5', '.2'], ['40,20', '.4'], ['30,20', '1']]);
    for (let x = 2; x <= 20; x++) cells.set(`${x},2`, '1');
    const records = [...cells].map(([cell, degree]) => [...cell.split(',').map(Number), degree]);
    records.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    assert.equal(await written.jsonValue(), `${records.map((r) => r.join('\n')).join('\n')}\nE\n`);
    assert.deepEqual(page.problems, []);
  },

  // Record, a run, stop: a GIF of the frames shown is offered for download. A still board
  // adds no frames.
  async recording(browser, site) {
    const page = await openPage(browser, site);
    await page.click('#record');
    await type(page, '1glider.txt\r');
    await waitForText(page, 'x:6 y:5 v:1');
    await sleep(1500);
    await page.click('#record');
    let gif = gifFrames(await offeredGif(page, 'hazocell.gif'));
    assert.equal(gif.width, 640);
    assert.equal(gif.height, 350);
    assert.ok(gif.frames >= 10, `${gif.frames} frames`);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('screen').classList.contains('open'));
    await dropFile(page, 'still.txt', readFileSync(join(fixturesDir, 'e2e', 'still.txt')));
    await page.click('#record');
    await type(page, '1still.txt\r');
    await waitForText(page, 'x:40 y:20 v:0.4');
    await sleep(1500);
    await page.click('#record');
    gif = gifFrames(await offeredGif(page, 'hazocell.gif'));
    assert.ok(gif.frames <= 3, `a still board in ${gif.frames} frames`);
    assert.equal(await page.$eval('#record-note', (e) => e.textContent), '');
    assert.deepEqual(page.problems, []);
  },
};

if (!scenarios[scenario]) {
  console.error(`page_test: unknown scenario "${scenario}" (${Object.keys(scenarios).join(', ')})`);
  process.exit(2);
}
if (!chromiumPath()) {
  if (process.env.CI) {
    console.error('page_test: Chromium is needed in CI');
    process.exit(1);
  }
  console.log('page_test: no Chromium; skipped');
  process.exit(77);
}
const site = await serve(webDir);
const browser = await launch();
try {
  await scenarios[scenario](browser, site);
  console.log(`page_test ${scenario}: passed`);
} finally {
  await browser.close();
  site.close();
}
