// The browser build measured in headless Chromium (SwiftShader's WebGL), run by measure_web.sh:
//   start-up   navigation to the first presented menu frame, the HTTP cache off, in a browser
//              that has already shown one page (its GL and audio processes up) and in a fresh one;
//   bytes      what the page transfers before that frame, as gzip (level 6) would send it;
//   play       N seconds of play on each page from the game's own frame log (?framelog): game
//              steps a second and the work a frame (the interval between frames less the sleep).
// Usage: node bench/web_bench.js SITE_DIR [--runs N] [--seconds S]
'use strict';
const path = require('path');
const fs = require('fs');
const zlib = require('zlib');
const puppeteer = require(path.join(__dirname, '..', 'tests', 'web', 'node_modules', 'puppeteer-core'));
const { serve } = require(path.join(__dirname, '..', 'web', 'serve.js'));

const site = path.resolve(process.argv[2] || 'build-web/site');
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const runs = option('--runs', 5);
const seconds = option('--seconds', 30);

const launchArgs = ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}
function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
}

const gzipSizes = new Map();
function gzipSize(relative) {
  if (!gzipSizes.has(relative)) {
    const file = path.join(site, relative);
    gzipSizes.set(relative, fs.existsSync(file) ? zlib.gzipSync(fs.readFileSync(file), { level: 6 }).length : 0);
  }
  return gzipSizes.get(relative);
}

// One navigation to the first frame: its time from the navigation's start, and the gzip bytes of
// every response before it.
async function startOnce(browser, url) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.setViewport({ width: 1400, height: 1000 });
  const responses = [];
  page.on('response', (response) => responses.push({ url: response.url(), at: Date.now() }));
  await page.goto(url + '?HEMORUNE_STARTUP_REPORT=/startup.txt');
  await page.waitForFunction(() => window.hemorune && window.hemorune.frames > 0, { timeout: 60000 });
  const firstFrame = await page.evaluate(() => window.hemorune.firstFrameAt);
  // The page's own steps, then the program's start-up report (written once its first frame is up).
  await page.waitForFunction(() => Module.FS.analyzePath('/startup.txt').exists, { timeout: 10000 });
  const steps = await page.evaluate(() => {
    const h = window.hemorune;
    const phases = {};
    for (const line of new TextDecoder().decode(Module.FS.readFile('/startup.txt')).split('\n')) {
      const fields = line.split(' ');
      if (fields[0] === 'phase') phases[fields[1]] = Number(fields[2]);
    }
    return { data: h.dataLoadedAt, main: h.mainStartedAt, phases: phases };
  });
  const firstFrameWall = Date.now();
  let bytes = 0;
  for (const response of responses) {
    if (response.at > firstFrameWall) continue;
    bytes += gzipSize(decodeURIComponent(new URL(response.url).pathname));
  }
  await page.close();
  return { firstFrame, bytes, steps };
}

async function play(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  await page.goto(url);
  await page.waitForFunction(() => window.hemorune && window.hemorune.frames > 0, { timeout: 60000 });
  await sleep(500);
  await page.keyboard.down('Enter');
  await sleep(200);
  await page.keyboard.up('Enter');
  await page.evaluate(() => { window.hemorune.frameLog.length = 0; });
  // The virus sweeps left and right while firing, reloading now and then.
  await page.keyboard.down('ControlLeft');
  const end = Date.now() + seconds * 1000;
  let turn = 0;
  while (Date.now() < end) {
    const key = turn % 2 === 0 ? 'ArrowLeft' : 'ArrowRight';
    await page.keyboard.down(key);
    await sleep(700);
    await page.keyboard.up(key);
    if (turn % 4 === 3) {
      await page.keyboard.down('ShiftLeft');
      await sleep(150);
      await page.keyboard.up('ShiftLeft');
    }
    turn += 1;
  }
  await page.keyboard.up('ControlLeft');
  const log = await page.evaluate(() => window.hemorune.frameLog.slice());
  await page.close();
  const work = [];
  for (let i = 1; i < log.length; ++i) work.push(log[i][0] - log[i - 1][0] - log[i][2]);
  const span = (log[log.length - 1][0] - log[0][0]) / 1000;
  return {
    steps: (log.length - 1) / span,
    workMedian: median(work),
    workP99: percentile(work, 0.99),
    noSleep: log.filter((frame) => frame[1] === 0).length / log.length,
  };
}

serve(site, 0, '127.0.0.1', async (server) => {
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    for (const [name, file] of [['hemorune', 'index.html'], ['hemorune-wide', 'wide.html']]) {
      const fresh = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: launchArgs });
      const cold = await startOnce(fresh, base + file);
      await fresh.close();
      const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: launchArgs });
      await startOnce(browser, base + file);
      const times = [];
      const steps = [];
      let bytes = 0;
      for (let run = 0; run < runs; ++run) {
        const once = await startOnce(browser, base + file);
        times.push(once.firstFrame);
        steps.push(once.steps);
        bytes = once.bytes;
      }
      const stepMedian = (pick) => median(steps.map(pick)).toFixed(0);
      const phaseNames = Object.keys(steps[0].phases);
      console.log(`${name} start-up to the first menu frame: median ${median(times).toFixed(0)} ms ` +
        `(min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)}, ${runs} runs); ` +
        `fresh browser ${cold.firstFrame.toFixed(0)} ms`);
      console.log(`${name} start-up steps, medians: data in ${stepMedian((step) => step.data)} ms, ` +
        `main from ${stepMedian((step) => step.main)} ms; then ` +
        phaseNames.map((phase) => `${phase} ${stepMedian((step) => step.phases[phase])}`).join(', '));
      console.log(`${name} bytes before the first frame, gzip: ${(bytes / 1e6).toFixed(2)} MB`);
      const played = await play(browser, base + file + '?framelog');
      console.log(`${name} ${seconds} s of play: ${played.steps.toFixed(1)} steps/s (desktop 62.5), ` +
        `work median ${played.workMedian.toFixed(2)} ms, p99 ${played.workP99.toFixed(2)} ms, ` +
        `no sleep ${(played.noSleep * 100).toFixed(1)}%`);
      await browser.close();
    }
  } finally {
    server.close();
  }
});
