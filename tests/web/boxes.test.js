// The message boxes the desktop shows in windows of their own, shown by the page: a file missing
// from the site's data, no WebGL at all, the F1 frame-rate box. Each is the native text, stops the
// game while it shows, and closes on a key; the fatal ones then end the game.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {
  SITE_DIR, TEXT_MATCH, sleep, ok, serveSite, launch, Session, expectMenu, waitText, expectClean,
} = require('./lib/browser.js');
const { readPack, writePack } = require('../../web/pack.js');

const ENDED = 'The game has ended. Reload the page to play again.';

// A box that ends the game: it shows before any frame, the key closes it, the ended notice follows.
async function fatalBox(session, caption, text, key) {
  await session.waitFor(() => document.getElementById('box').open, 90);
  const shown = await session.box();
  const state = await session.state();
  await sleep(1000);
  const still = await session.box();
  assert.equal(shown.caption, caption);
  assert.equal(shown.text, text);
  assert.equal(state.frames, 0, 'frames presented under a fatal box');
  assert.ok(still.open, 'the box closed by itself');
  await session.hold(key);
  await session.waitFor(() => window.hemorune.ended, 15);
  const closed = await session.box();
  const ended = await session.state();
  const notices = await session.notices();
  assert.ok(!closed.open, `${key} left the box open`);
  assert.equal(notices.ended, ENDED);
  assert.equal(ended.exitStatus, 1);
  return `box "${shown.caption}" / "${shown.text}" over ${state.frames} frames; ${key} closed it; the game ended (exitStatus ${ended.exitStatus}, boxes shown ${ended.boxesShown}) and the page says "${notices.ended}"`;
}

// The site's data package (hemorune.data) rewritten without one file, as a site built from a run
// directory that lacks it.
function packWithout(site, missing) {
  const file = path.join(site, 'hemorune.data');
  const entries = readPack(fs.readFileSync(file));
  assert.ok(entries && entries.some((entry) => entry.name === missing), `${missing} is not in the package`);
  fs.writeFileSync(file, writePack(entries.filter((entry) => entry.name !== missing)));
}

for (const [missing, caption, text] of [
  ['qor_fver2.png', 'szarügy', 'nyalod'],
  ['pig.wav', 'Cannot load this file', 'pig.wav'],
]) {
  describe(`a site whose data lacks ${missing}`, () => {
    let copy;
    let server;
    let browser;
    let session;

    before(async () => {
      copy = fs.mkdtempSync(path.join(os.tmpdir(), 'hemorune-site-'));
      fs.cpSync(SITE_DIR, copy, { recursive: true });
      packWithout(copy, missing);
      server = await serveSite(copy);
      browser = await launch();
      session = await Session.open(browser, server.origin, 'index.html');
    }, { timeout: 60000 });

    after(async () => {
      if (browser) await browser.close();
      if (server) await server.close();
      if (copy) fs.rmSync(copy, { recursive: true, force: true });
    });

    it('shows the native message, then the ended notice', { timeout: 120000 }, async () => {
      ok(`without ${missing}: ${await fatalBox(session, caption, text, 'Enter')}`);
    });

    it('met no error on the way', async () => {
      ok(`without ${missing}: ${await expectClean(session)}`);
    });
  });
}

describe('Chromium without WebGL (--disable-3d-apis)', () => {
  let server;
  let browser;
  let session;

  before(async () => {
    server = await serveSite();
    browser = await launch(['--disable-3d-apis']);
    session = await Session.open(browser, server.origin, 'index.html');
  }, { timeout: 60000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  it('shows the native context message, then the ended notice', { timeout: 120000 }, async () => {
    const canvasKinds = await session.page.evaluate(() => !!document.createElement('canvas').getContext('webgl2'));
    assert.equal(canvasKinds, false, 'this Chromium still gives WebGL 2');
    ok(`without WebGL: ${await fatalBox(session, 'ERROR', 'Can\'t Create A GL Rendering Context.', 'Escape')}`);
  });

  it('met no error on the way', async () => {
    ok(`without WebGL: ${await expectClean(session)}`);
  });
});

describe('the F1 box in the main menu (index.html)', () => {
  let server;
  let browser;
  let session;

  before(async () => {
    server = await serveSite();
    browser = await launch();
    session = await Session.open(browser, server.origin, 'index.html');
    await session.waitFirstFrame();
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  it('shows the frame rate and stops the game while it shows', { timeout: 60000 }, async () => {
    const menu = await expectMenu(session, 0, 'menu');
    assert.equal(menu.entries, menu.want, 'main menu at start-up');
    await session.hold('F1');
    await session.waitFor(() => document.getElementById('box').open, 10);
    const shown = await session.box();
    const from = (await session.state()).frames;
    // Keys for the game while the box shows: the box takes them, the game must not.
    await session.hold('ArrowDown', 300);
    await sleep(700);
    const to = (await session.state()).frames;
    assert.equal(shown.caption, 'FPS-o-meter');
    assert.match(shown.text, /^\s*\d+(\.\d+)?\s*$/, 'the box text is a number');
    assert.equal(to, from, 'frames presented while the box shows');
    ok(`F1 shows the box "${shown.caption}" with "${shown.text}"; frames stay at ${to} for 1 s while it shows`);
  });

  it('closes on Enter, which starts no game, and the menu goes on', { timeout: 60000 }, async () => {
    await session.hold('Enter');
    const box = await session.box();
    assert.ok(!box.open, 'Enter left the box open');
    const from = (await session.state()).frames;
    await sleep(2000);
    const to = (await session.state()).frames;
    const menu = await expectMenu(session, 0, 'after-box', 5);
    const prepare = await waitText(session, 'no-prepare', -1.25, 0.0, 30, 'Prepare!!!', 0);
    assert.ok(to > from, `no frame after the box closed (${from} then ${to})`);
    assert.equal(menu.entries, menu.want, 'the main menu with Play highlighted after the box (neither Enter nor the Down pressed over the box reached it)');
    assert.ok(prepare.score < 0.5, `'Prepare!!!' seen after Enter on the box (match ${prepare.score})`);
    ok(`Enter closes the F1 box; the main menu goes on with Play highlighted (${menu.entries}, ${to - from} frames in 2 s), no countdown ('Prepare!!!' match ${prepare.score} < ${TEXT_MATCH})`);
  });

  it('opens one box for a held F1, whose repeats after the box do not reach the game', { timeout: 60000 }, async () => {
    const before = (await session.state()).boxesShown;
    const keyboard = session.page.keyboard;
    await keyboard.down('F1');
    await session.waitFor(() => document.getElementById('box').open, 10);
    // The key repeats while held (a second down is a repeat), over the box and after it.
    for (let i = 0; i < 5; ++i) {
      await keyboard.down('F1');
      await sleep(50);
    }
    await session.hold('Enter');
    for (let i = 0; i < 10; ++i) {
      await keyboard.down('F1');
      await sleep(50);
    }
    await keyboard.up('F1');
    await sleep(500);
    const state = await session.state();
    const box = await session.box();
    assert.ok(!box.open, 'a box is open after the held F1 was let go');
    assert.equal(state.boxesShown - before, 1, 'boxes shown for one held F1');
    ok(`a held F1 with 15 repeats, Enter pressed over its box: ${state.boxesShown - before} box shown, none open after`);
  });

  it('ends orderly on Exit', { timeout: 60000 }, async () => {
    await session.hold('ArrowUp');
    const menu = await expectMenu(session, 5, 'exit');
    assert.equal(menu.entries, menu.want, 'Up on Play highlights Exit');
    await session.hold('Enter');
    await session.waitFor(() => window.hemorune.ended, 15);
    const state = await session.state();
    const notices = await session.notices();
    assert.equal(state.exitStatus, -1);
    assert.equal(notices.ended, ENDED);
    ok(`Up then Enter on Exit ends the game orderly: exitStatus ${state.exitStatus}, "${notices.ended}" shown`);
  });

  it('met no error on the way', async () => {
    ok(`F1 box: ${await expectClean(session)}`);
  });
});
