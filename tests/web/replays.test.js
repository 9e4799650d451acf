// Replays in the browser. The browser build's verifier (WebAssembly under node) gives the desktop
// verifier's line for the golden replay and for the replays the desktop's tests recorded; a game
// played with keys in wide.html leaves a replay that the page offers to download, and the desktop
// verifier finds it exact with the score the page's table got; the page's "Watch it" plays it
// back, and a replay recorded on the desktop plays back in the page, each to the verifier's line on
// the page's console.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const fs = require('fs');
const os = require('os');
const { execFileSync, spawnSync } = require('child_process');
const {
  REPO, SITE_DIR, RUN_DIR, TOOLS_DIR, sleep, ok, serveSite, launch, Session, scoreLine, expectClean,
} = require('./lib/browser.js');

const WEB_VERIFIER = path.join(SITE_DIR, '..', 'game', 'tools', 'hemorune-replay.js');
const DESKTOP_VERIFIER = path.join(TOOLS_DIR, 'hemorune-replay');
const GOLDEN = path.join(REPO, 'tests', 'replays', 'golden.hemorune-replay');
const KEPT = path.join(RUN_DIR, '..', 'tests', 'kept-replays');

// The words of a verifier's line, after the file's name.
function words(line) {
  const at = line.indexOf(': ');
  return at < 0 ? line : line.slice(at + 2);
}

function verifyOnDesktop(file) {
  const result = spawnSync(DESKTOP_VERIFIER, ['verify', file], { encoding: 'utf8' });
  return { status: result.status, line: result.stdout.trim() };
}

// The line a page printed on its console for the replay it watched.
async function watchedLine(session, seconds = 240) {
  await session.waitFor(() => window.hemorune.ended, seconds);
  const state = await session.state();
  const line = session.consoleLines.find((text) => / (exact|desync between)/.test(text));
  return { status: state.exitStatus, line: line ? line.replace(/^log: /, '') : '' };
}

describe('replays in the browser', () => {
  let server;
  let browser;
  let site;
  let downloads;

  before(async () => {
    // The site as it is, with the golden replay beside it as a file of the same site.
    site = fs.mkdtempSync(path.join(os.tmpdir(), 'hemorune-replay-site-'));
    for (const name of fs.readdirSync(SITE_DIR)) {
      fs.symlinkSync(path.join(SITE_DIR, name), path.join(site, name));
    }
    fs.copyFileSync(GOLDEN, path.join(site, 'golden.hemorune-replay'));
    downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'hemorune-downloads-'));
    server = await serveSite(site);
    browser = await launch();
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
    if (site) fs.rmSync(site, { recursive: true, force: true });
    if (downloads) fs.rmSync(downloads, { recursive: true, force: true });
  });

  it('verifies in WebAssembly to the desktop\'s lines', { timeout: 600000 }, () => {
    const cases = [{ file: GOLDEN, expected: path.join(REPO, 'tests', 'replays', 'golden.expected') }];
    if (fs.existsSync(KEPT)) {
      for (const name of fs.readdirSync(KEPT).filter((name) => name.endsWith('.hemorune-replay'))) {
        cases.push({ file: path.join(KEPT, name), expected: path.join(KEPT, name + '.expected') });
      }
    }
    assert.ok(cases.length >= 6, `only ${cases.length} replays to verify: run the desktop tests first`);
    for (const c of cases) {
      const started = process.hrtime.bigint();
      const line = execFileSync('node', [WEB_VERIFIER, 'verify', c.file], { encoding: 'utf8' }).trim();
      const seconds = Number(process.hrtime.bigint() - started) / 1e9;
      const expected = fs.readFileSync(c.expected, 'utf8').trim();
      assert.equal(words(line), expected, `${path.basename(c.file)} in WebAssembly`);
      ok(`WebAssembly: ${path.basename(c.file)}: ${words(line)} (${seconds.toFixed(2)} s, node included)`);
    }
  });

  let played;

  it('keeps a game played with keys, which the desktop finds exact', { timeout: 240000 }, async () => {
    const session = await Session.open(browser, server.origin, 'wide.html');
    await session.waitFirstFrame();
    const cdp = await session.page.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await session.hold('Enter');
    await sleep(6000); // the countdown
    await session.hold('ShiftLeft', 300);
    for (const move of ['ArrowLeft', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowLeft']) {
      await session.hold(move, 300);
      for (let burst = 0; burst < 3; burst++) await session.hold('ControlLeft', 400);
    }
    await session.hold('F2', 400);
    await session.waitFor(() => window.hemorune.replays.length > 0, 60);
    const state = await session.state();
    const kept = state.replays[0];
    assert.equal(kept.program, 'hemorune-wide');
    assert.ok(kept.stored, 'the site\'s storage did not keep the replay');
    const table = await session.page.evaluate(() => window.localStorage.getItem('hemorune/hiscore.txt'));
    const match = scoreLine('Unknown').exec(table);
    assert.ok(match, `the table is ${JSON.stringify(table)}`);
    assert.equal(kept.score, Number(match[1]), 'the replay\'s score is not the table\'s');
    const panel = await session.page.evaluate(() => ({
      shown: !document.getElementById('replay').hidden,
      score: document.getElementById('replay-score').textContent,
      watch: document.getElementById('replay-watch').href,
    }));
    assert.ok(panel.shown, 'no "Download the replay" below the canvas');
    assert.equal(panel.score, String(kept.score));
    await session.page.click('#replay-download');
    const file = path.join(downloads, kept.name);
    for (let i = 0; i < 100 && !fs.existsSync(file); i++) await sleep(100);
    assert.ok(fs.existsSync(file), `no download ${kept.name}`);
    const verified = verifyOnDesktop(file);
    assert.equal(verified.status, 0, verified.line);
    assert.match(words(verified.line), new RegExp(`^exact: hemorune-wide score ${kept.score} level `));
    played = { line: verified.line, watch: panel.watch };
    const size = execFileSync(DESKTOP_VERIFIER, ['info', file], { encoding: 'utf8' })
      .split('\n').find((line) => line.startsWith('  size')).replace(/^ *size */, '');
    ok(`the page kept ${kept.name} (score ${kept.score}, the table's; ${size}); downloaded, the desktop verifier says: ${words(verified.line)}`);
    await expectClean(session);
    await session.page.close();
  });

  it('plays its own replay back from "Watch it"', { timeout: 240000 }, async () => {
    assert.ok(played, 'no game was played');
    const session = await Session.open(browser, server.origin,
      'wide.html' + played.watch.slice(played.watch.indexOf('?')) + '&speed=16');
    const watched = await watchedLine(session);
    assert.equal(watched.status, 0);
    assert.equal(words(watched.line), words(played.line));
    ok(`"Watch it" played it back at 16x to the same line: ${words(watched.line)}`);
    await expectClean(session);
    await session.page.close();
  });

  it('keeps the last game\'s replay and the best nine, the oldest out first when full', { timeout: 120000 }, async () => {
    const session = await Session.open(browser, server.origin, 'index.html');
    await session.waitFirstFrame();
    const kept = await session.page.evaluate(() => {
      const names = (program, count, score) => Array.from({ length: count },
        (_, i) => `2026121${program === 'hemorune' ? 4 : 5}-0000${String(i).padStart(2, '0')}-${program}-${score(i)}.hemorune-replay`);
      // Twelve games of each program, then a last, poor one of hemorune.
      const games = names('hemorune', 12, (i) => 100 + i).map((name, i) => [name, 'hemorune', 100 + i])
        .concat(names('hemorune-wide', 12, (i) => 50 * i).map((name, i) => [name, 'hemorune-wide', 50 * i]));
      games.push(['20261216-000000-hemorune-1.hemorune-replay', 'hemorune', 1]);
      for (const [name, program, score] of games) {
        Module.page.replayKept(name, new Uint8Array([1, 2, 3]), program, score);
      }
      const index = JSON.parse(localStorage.getItem('hemorune/replays'));
      const stored = Object.keys(localStorage).filter((key) => key.startsWith('hemorune/replay/'));
      return { index: index.map((entry) => entry.name).sort(), stored: stored.length };
    });
    assert.equal(kept.index.length, 19, `kept: ${kept.index.join(' ')}`);
    assert.equal(kept.stored, 19);
    assert.ok(kept.index.includes('20261216-000000-hemorune-1.hemorune-replay'), 'the last game is gone');
    assert.ok(!kept.index.some((name) => /-hemorune-10[0-2]\./.test(name)), 'a poor old one stays');
    assert.ok(!kept.index.some((name) => /-hemorune-wide-(0|50|100)\./.test(name)), 'a poor old one stays');
    // A storage that is full: the oldest replays go until a big one fits.
    const full = await session.page.evaluate(() => {
      let filler = 0;
      try {
        for (;;) localStorage.setItem('filler/' + filler++, 'x'.repeat(256 * 1024));
      } catch (e) { /* full */ }
      localStorage.removeItem('filler/0');
      Module.page.replayKept('20261217-000000-hemorune-999.hemorune-replay', new Uint8Array(120 * 1024), 'hemorune', 999);
      const index = JSON.parse(localStorage.getItem('hemorune/replays'));
      const state = window.hemorune.replays;
      for (let i = 0; i < filler; i++) localStorage.removeItem('filler/' + i);
      return { count: index.length, newest: index.some((entry) => entry.score === 999), stored: state[state.length - 1].stored };
    });
    assert.ok(full.stored && full.newest, 'the big replay was not kept in a full storage');
    assert.ok(full.count < 20, `nothing went to make room: ${full.count} kept`);
    ok(`the site keeps ${kept.index.length} replays of 25 games (the last, and the best 9 of each program); a full storage let the oldest go (${full.count} left) for the newest`);
    await session.page.close();
  });

  it('plays a replay file dropped on the page', { timeout: 400000 }, async () => {
    const expected = fs.readFileSync(path.join(REPO, 'tests', 'replays', 'golden.expected'), 'utf8').trim();
    const session = await Session.open(browser, server.origin, 'wide.html?speed=16');
    await session.waitFirstFrame();
    const bytes = Array.from(fs.readFileSync(GOLDEN));
    await Promise.all([
      session.page.waitForNavigation(),
      session.page.evaluate((data) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(data)], 'dropped.hemorune-replay'));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, bytes),
    ]);
    const watched = await watchedLine(session);
    assert.equal(watched.status, 0, watched.line);
    assert.equal(words(watched.line), expected);
    ok(`a dropped replay played back at 16x: ${watched.line}`);
    await session.page.close();
  });

  it('plays a replay recorded on the desktop back to the verifier\'s line', { timeout: 400000 }, async () => {
    const expected = fs.readFileSync(path.join(REPO, 'tests', 'replays', 'golden.expected'), 'utf8').trim();
    const session = await Session.open(browser, server.origin,
      'wide.html?replay=golden.hemorune-replay&speed=16');
    const watched = await watchedLine(session);
    assert.equal(watched.status, 0, watched.line);
    assert.equal(words(watched.line), expected);
    ok(`wide.html?replay=golden.hemorune-replay&speed=16 printed: ${watched.line}`);
    await expectClean(session);
    await session.page.close();
  });
});
