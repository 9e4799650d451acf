// What every browser test needs: the site served locally, headless Chromium launched, a page of
// the game opened with its problems (page errors, console errors, failed requests, GL errors)
// collected, keys held across frames, canvas screenshots and their measurements.
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { execFile } = require('child_process');
const puppeteer = require('puppeteer-core');

const REPO = path.resolve(__dirname, '../../..');
const { serve } = require(path.join(REPO, 'web/serve.js'));

const SITE_DIR = path.resolve(process.env.HEMORUNE_SITE_DIR || path.join(REPO, 'build-web/site'));
const RUN_DIR = path.resolve(process.env.RUN_DIR || path.join(REPO, 'build/run'));
const TOOLS_DIR = path.resolve(process.env.TOOLS_DIR || path.join(REPO, 'build/tools'));
const SHOT_DIR = process.env.HEMORUNE_WEB_SHOTS ||
  fs.mkdtempSync(path.join(os.tmpdir(), 'hemorune-web-'));
fs.mkdirSync(SHOT_DIR, { recursive: true });
const LOOK_CACHE = path.join(SHOT_DIR, 'cache');

// A text counts as shown from this match on, as in the real-window tests.
const TEXT_MATCH = 0.85;

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--enable-unsafe-swiftshader',
  '--use-angle=swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// The pages, with the drawing size their canvas must have.
const PAGES = {
  'index.html': { program: 'hemorune', width: 800, height: 600 },
  'wide.html': { program: 'hemorune-wide', width: 1280, height: 800 },
};

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function ok(message) {
  console.log('ok: ' + message);
}

// serveSite(root): the site on a free local port; resolves to { origin, close }.
function serveSite(root = SITE_DIR) {
  return new Promise((resolve) => {
    serve(root, 0, '127.0.0.1', (server) => {
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

function launch(extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS.concat(extraArgs),
  });
}

// Runs in the page before its own scripts: polls the game's WebGL 2 context for errors between
// frames once the first frame is out (asking for the context earlier would create it with the
// default attributes instead of the game's).
function glWatch() {
  window.__glWatch = { polls: 0, errors: [], noContext: 0 };
  setInterval(() => {
    const game = window.hemorune;
    if (!game || !game.frames || game.ended) return;
    const canvas = document.getElementById('canvas');
    const gl = canvas && canvas.getContext('webgl2');
    if (!gl) {
      window.__glWatch.noContext += 1;
      return;
    }
    window.__glWatch.polls += 1;
    const error = gl.getError();
    if (error !== 0) window.__glWatch.errors.push('0x' + error.toString(16) + ' at frame ' + game.frames);
  }, 250);
}

// Screenshots are named after the test file and the session within it, so that no session
// overwrites another's.
const TEST_FILE = path.basename(process.argv[1] || 'session', '.js').replace(/\.test$/, '');
let sessionsOpened = 0;

class Session {
  constructor(browser, page, file, allowedUrls) {
    sessionsOpened += 1;
    this.tag = `${TEST_FILE}${sessionsOpened}`;
    this.browser = browser;
    this.page = page;
    this.file = file;
    this.size = PAGES[file];
    this.allowedUrls = allowedUrls;
    this.issues = [];
    this.consoleLines = [];
    this.failedUrls = [];
    this.shots = 0;
    this.glEarlier = [];
  }

  // open(browser, origin, file, options): a new page of the game. options.viewport (1400 x 1000
  // unless given, larger than either canvas so screenshots are not scaled), options.beforeLoad
  // (functions evaluated in the page before its scripts), options.allowedUrls (requests allowed
  // to fail; the site's scores.json, which a site without a score server lacks, always may).
  static async open(browser, origin, file, options = {}) {
    const page = await browser.newPage();
    const session = new Session(browser, page, file, ['/scores.json'].concat(options.allowedUrls || []));
    await page.setViewport(options.viewport || { width: 1400, height: 1000 });
    await page.evaluateOnNewDocument(glWatch);
    for (const script of options.beforeLoad || []) {
      await page.evaluateOnNewDocument(script);
    }
    const allowed = (url) => session.allowedUrls.some((end) => url.endsWith(end));
    page.on('pageerror', (error) => session.issues.push('page error: ' + error.message));
    page.on('console', (message) => {
      const text = message.text();
      session.consoleLines.push(message.type() + ': ' + text);
      const where = (message.location() && message.location().url) || '';
      if (message.type() === 'error' && !allowed(where)) {
        session.issues.push('console error: ' + text + (where ? ' (' + where + ')' : ''));
      } else if (text.startsWith('WebGL:')) {
        session.issues.push('console ' + message.type() + ': ' + text);
      }
    });
    page.on('requestfailed', (request) => {
      session.failedUrls.push(request.url());
      if (!allowed(request.url())) {
        session.issues.push('request failed: ' + request.url() + ' ' + (request.failure() || {}).errorText);
      }
    });
    page.on('response', (response) => {
      if (response.status() >= 400) {
        session.failedUrls.push(response.url());
        if (!allowed(response.url())) {
          session.issues.push('HTTP ' + response.status() + ': ' + response.url());
        }
      }
    });
    await page.goto(`${origin}/${file}`);
    return session;
  }

  state() {
    return this.page.evaluate(() => window.hemorune && JSON.parse(JSON.stringify(window.hemorune)));
  }

  // The first frame, or throws after SECONDS.
  async waitFirstFrame(seconds = 90) {
    await this.page.waitForFunction(() => window.hemorune && window.hemorune.frames > 0,
      { timeout: seconds * 1000, polling: 100 });
    // Let the menu settle past its first frames (textures uploaded, the highlight drawn).
    await sleep(500);
  }

  waitFor(fn, seconds = 30, arg) {
    return this.page.waitForFunction(fn, { timeout: seconds * 1000, polling: 100 }, arg);
  }

  // hold(code, ms): the key down across several frames, then up. The game reads its keys once a
  // frame, as the native program does, so a press that ends within one frame is not seen: when the
  // page stalls (SwiftShader falling behind at 1280x800), the key stays down until the page has
  // presented two more frames, the second of which began after the key went down (at most 1.5 s
  // more: a box or a hidden tab presents none).
  async hold(code, ms = 200) {
    await this.page.keyboard.down(code);
    const down = await this.page.evaluate(() => (window.hemorune ? window.hemorune.frames : 0));
    await sleep(ms);
    await this.page.waitForFunction((frames) => window.hemorune && window.hemorune.frames >= frames,
      { timeout: 1500, polling: 20 }, down + 2).catch((error) => {
      if (error.name !== 'TimeoutError') throw error;
    });
    await this.page.keyboard.up(code);
    await sleep(100);
  }

  async keys(...codes) {
    for (const code of codes) await this.hold(code);
  }

  // typeName(name): capitals and spaces, as the Settings name row takes them.
  async typeName(name) {
    for (const letter of name) {
      await this.hold(letter === ' ' ? 'Space' : 'Key' + letter, 150);
    }
  }

  // shot(name): the canvas alone, at its drawing size; the path of the PNG.
  async shot(name) {
    this.shots += 1;
    const file = path.join(SHOT_DIR, `${this.tag}-${this.size.program}-${String(this.shots).padStart(3, '0')}-${name}.png`);
    const canvas = await this.page.$('#canvas');
    await canvas.screenshot({ path: file });
    return file;
  }

  // Everything that went wrong in the page so far, GL errors included.
  async problems() {
    const found = this.issues.slice();
    const gl = await this.gl();
    if (gl) {
      for (const error of gl.errors) found.push('GL error ' + error);
      if (gl.noContext > 0) found.push(`no WebGL 2 context on the canvas (${gl.noContext} polls)`);
    }
    return found;
  }

  // The GL polls of this document and of those before a reload, added up.
  async gl() {
    const now = await this.page.evaluate(() => window.__glWatch).catch(() => null);
    const all = this.glEarlier.concat(now ? [now] : []);
    if (all.length === 0) return null;
    return {
      polls: all.reduce((sum, watch) => sum + watch.polls, 0),
      noContext: all.reduce((sum, watch) => sum + watch.noContext, 0),
      errors: [].concat(...all.map((watch) => watch.errors)),
    };
  }

  async reload() {
    const watch = await this.page.evaluate(() => window.__glWatch).catch(() => null);
    if (watch) this.glEarlier.push(watch);
    await this.page.reload();
  }

  async box() {
    return this.page.evaluate(() => {
      const box = document.getElementById('box');
      return {
        open: box.open,
        caption: document.getElementById('box-caption').textContent,
        text: document.getElementById('box-text').textContent,
      };
    });
  }

  async notices() {
    return this.page.evaluate(() => {
      const shown = (id) => {
        const element = document.getElementById(id);
        return element.hidden ? null : element.textContent;
      };
      return { ended: shown('ended'), notice: shown('notice') };
    });
  }

  close() {
    return this.page.close().catch(() => {});
  }
}

// pngSize(file): [width, height] from the PNG's header.
function pngSize(file) {
  const header = Buffer.alloc(24);
  const fd = fs.openSync(file, 'r');
  try {
    fs.readSync(fd, header, 0, 24, 0);
  } finally {
    fs.closeSync(fd);
  }
  return [header.readUInt32BE(16), header.readUInt32BE(20)];
}

// look(what, shot, ...args): one measurement by lib/look.sh (see there).
function look(what, shot, ...args) {
  return new Promise((resolve, reject) => {
    execFile('bash', [path.join(__dirname, 'look.sh'), what, shot, ...args.map(String)], {
      env: { ...process.env, RUN_DIR, TOOLS_DIR, LOOK_CACHE },
    }, (error, stdout, stderr) => {
      if (error) reject(new Error(`look.sh ${what} ${shot}: ${stderr || error.message}`));
      else resolve(stdout.trim());
    });
  });
}

async function lookNumber(what, shot, ...args) {
  const value = Number(await look(what, shot, ...args));
  if (Number.isNaN(value)) throw new Error(`look.sh ${what} gave no number for ${shot}`);
  return value;
}

// waitText(session, name, x, y, size, text, seconds): screenshots until TEXT shows at world
// (x, y); resolves to { score, shot, found } with the best match seen.
async function waitText(session, name, x, y, size, text, seconds = 20) {
  const until = Date.now() + seconds * 1000;
  let best = { score: 0, shot: null, found: false };
  do {
    const shot = await session.shot(name);
    const score = await lookNumber('text', shot, x, y, size, text);
    if (score > best.score) best = { score, shot, found: score >= TEXT_MATCH };
    if (best.found) break;
  } while (Date.now() < until);
  return best;
}

// menuState(session, name): which main-menu entries show highlighted ("hnnnnn": Play) and the
// title region's RMSE to the menu picture.
async function menuState(session, name) {
  const shot = await session.shot(name);
  const [entries, title] = (await look('menu', shot)).split(/\s+/);
  return { entries, title: Number(title), shot };
}

// expectMenu(session, index, name, seconds): waits for the main menu with entry INDEX highlighted
// and the title in place; resolves to the last state seen (check .entries against want).
async function expectMenu(session, index, name, seconds = 20) {
  const want = 'nnnnnn'.slice(0, index) + 'h' + 'nnnnnn'.slice(index + 1);
  const until = Date.now() + seconds * 1000;
  let state;
  do {
    state = await menuState(session, name);
    state.want = want;
    if (state.entries === want && state.title < 0.08) return state;
    await sleep(300);
  } while (Date.now() < until);
  return state;
}

// virusAt(session, name): the virus's horizontal place, the median of three screenshots (a cell
// passing in front of it spoils one at most); null when it is not found.
async function virusAt(session, name) {
  const seen = [];
  for (let i = 0; i < 3; i++) {
    const x = await look('virus', await session.shot(name));
    if (x !== 'none') seen.push(Number(x));
    await sleep(150);
  }
  if (seen.length < 2) return null;
  seen.sort((a, b) => a - b);
  return seen[Math.floor((seen.length - 1) / 2)];
}

// nativeShots(program, size, name): the native program's main menu and its Settings with NAME
// typed, under a private X server of SIZE ("800x600"); resolves to { menu, settings, said }.
function nativeShots(program, size, name) {
  const out = path.join(SHOT_DIR, `native-${program}`);
  fs.mkdirSync(out, { recursive: true });
  return new Promise((resolve, reject) => {
    execFile('bash', [path.join(__dirname, 'native.sh'), program, size, out, name], {
      env: { ...process.env, RUN_DIR, TOOLS_DIR },
      timeout: 180000,
    }, (error, stdout, stderr) => {
      if (error) reject(new Error(`native ${program}: ${stderr || error.message}`));
      else resolve({ menu: path.join(out, 'menu.png'), settings: path.join(out, 'settings.png'), said: stdout.trim() });
    });
  });
}

// convert(...args): ImageMagick's convert, for the reference pictures the tests make.
function convert(...args) {
  return new Promise((resolve, reject) => {
    execFile('/usr/bin/convert', args.map(String), (error, stdout, stderr) => {
      if (error) reject(new Error('convert ' + args.join(' ') + ': ' + (stderr || error.message)));
      else resolve(stdout.trim());
    });
  });
}

// expectClean(session): nothing went wrong in the page; resolves to a summary of what was seen.
async function expectClean(session) {
  const found = await session.problems();
  if (found.length > 0) {
    throw new Error(`${session.file}: ${found.length} problem(s):\n  ` + found.join('\n  '));
  }
  const gl = (await session.gl()) || { polls: 0 };
  return `no page error, console error, "WebGL:" message or failed request among ${session.consoleLines.length} console messages; no GL error in ${gl.polls} polls of getError()`;
}

// The score line of the high-score file: the name padded to 14 characters, then the score.
function scoreLine(name) {
  return new RegExp('^' + name.padEnd(14, ' ').replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '(-?[0-9]+)$');
}

module.exports = {
  REPO, SITE_DIR, RUN_DIR, TOOLS_DIR, SHOT_DIR, TEXT_MATCH, PAGES,
  sleep, ok, serveSite, launch, Session, look, lookNumber, waitText, menuState, expectMenu,
  virusAt, scoreLine, convert, expectClean, nativeShots, pngSize,
};
