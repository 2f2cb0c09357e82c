// The web build's figures, from the browser's clock (performance.now):
// - the frame benchmark (web_frame_bench.cpp) in Node and in headless Chromium;
// - the time from opening the page (served from 127.0.0.1) to the menu, in fresh browsers;
// - a run on the page with no frame limit (?fps=0): per frame, the time from the program's
//   resumption to the end of its show (trans, the frame, the canvas), and the canvas's part.
//
//   node bench/web_measure.mjs build-web
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';
import { launch, serve } from '../tests/web/browser.mjs';

const build = resolve(process.argv[2] || 'build-web');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

console.log('Frame benchmark, Node:');
process.stdout.write(execFileSync(process.execPath, [join(build, 'bench', 'cells_web_bench.js')], { encoding: 'utf8' }));

const site = await serve(build);
{
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(`${site.url}web/page.css`);  // any page of the same origin
  const lines = await page.evaluate(() => new Promise((done) => {
    const printed = [];
    window.Module = { print: (line) => printed.push(line), onExit: () => done(printed) };
    const script = document.createElement('script');
    script.src = '/bench/cells_web_bench.js';
    document.head.appendChild(script);
  }));
  console.log('Frame benchmark, Chromium:');
  for (const line of lines) console.log(line);
  await browser.close();
}

const menuTimes = [];
for (let i = 0; i < 3; i++) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(`${site.url}web/`);
  await page.waitForFunction(() => window.cellsTiming && window.cellsTiming.menuMs !== null);
  menuTimes.push(await page.evaluate(() => window.cellsTiming.menuMs));
  await browser.close();
}
console.log(`Page to menu, fresh browser: ${menuTimes.map((ms) => ms.toFixed(0)).join(', ')} ms`);

for (const [program, answers] of [['hazocell', '60 33'], ['vekcell', '50 30']]) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  await page.goto(`${site.url}web/?program=${program}&fps=0&seed=2024`);
  await page.waitForFunction(() => window.cellsTiming.menuMs !== null);
  await page.keyboard.type(`2${answers}\r`, { delay: 10 });
  await sleep(3000);
  const { frames, puts } = await page.evaluate(() => window.cellsTiming);
  const seconds = 3;
  console.log(`${program} run at --fps 0: ${(frames.length / seconds).toFixed(0)} frames/s; per frame ` +
              `${median(frames).toFixed(3)} ms median (canvas ${median(puts).toFixed(3)} ms)`);
  await browser.close();
}
site.close();
