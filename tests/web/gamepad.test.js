// A gamepad as the browser reports it: navigator.getGamepads() stubbed with one "standard"
// mapping pad, announced by a 'gamepadconnected' event, whose buttons and axes the test sets
// (with a new timestamp each time, as SDL only reads a pad again when it changed). The D-pad
// moves the menu highlight, south chooses in the menu and fires in play, west reloads, and the
// left stick moves.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  sleep, ok, serveSite, launch, Session, lookNumber, expectMenu, waitText, virusAt, expectClean,
} = require('./lib/browser.js');

// Standard mapping: buttons 0 south, 2 west, 12-15 D-pad up, down, left, right; axes 0, 1 the
// left stick.
const SOUTH = 0;
const WEST = 2;
const DPAD_UP = 12;
const DPAD_DOWN = 13;
const STICK_X = 0;
const STICK_Y = 1;

function padStub() {
  const buttons = [];
  for (let i = 0; i < 17; i++) buttons.push({ pressed: false, touched: false, value: 0 });
  const pad = {
    id: 'Hemorune test pad (STANDARD GAMEPAD)',
    index: 0,
    connected: true,
    mapping: 'standard',
    timestamp: performance.now(),
    axes: [0, 0, 0, 0],
    buttons,
  };
  window.__pad = {
    connect() {
      const event = new Event('gamepadconnected');
      event.gamepad = pad;
      window.dispatchEvent(event);
    },
    button(index, down) {
      buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    },
    axis(index, value) {
      pad.axes[index] = value;
      pad.timestamp = performance.now();
    },
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

describe('a gamepad (index.html)', () => {
  let server;
  let browser;
  let session;

  before(async () => {
    server = await serveSite();
    browser = await launch();
    session = await Session.open(browser, server.origin, 'index.html', { beforeLoad: [padStub] });
    await session.waitFirstFrame();
    await session.page.evaluate(() => window.__pad.connect());
    await sleep(500);
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  const button = (index, down) => session.page.evaluate((i, d) => window.__pad.button(i, d), index, down);
  const axis = (index, value) => session.page.evaluate((i, v) => window.__pad.axis(i, v), index, value);
  async function press(index, ms = 300) {
    await button(index, true);
    await sleep(ms);
    await button(index, false);
    await sleep(200);
  }
  async function push(index, value, ms = 300) {
    await axis(index, value);
    await sleep(ms);
    await axis(index, 0);
    await sleep(200);
  }

  it('moves the menu highlight with the D-pad', { timeout: 60000 }, async () => {
    await press(DPAD_DOWN);
    const down = await expectMenu(session, 1, 'dpad-down', 5);
    await press(DPAD_UP);
    const up = await expectMenu(session, 0, 'dpad-up', 5);
    assert.equal(down.entries, down.want, 'D-pad down on Play');
    assert.equal(up.entries, up.want, 'D-pad up on Settings');
    ok(`gamepad: D-pad down highlights Settings (${down.entries}), D-pad up Play again (${up.entries})`);
  });

  it('moves the menu highlight with the left stick from its first push', { timeout: 60000 }, async () => {
    await push(STICK_Y, 1);
    const down = await expectMenu(session, 1, 'stick-down', 5);
    await push(STICK_Y, -1);
    const up = await expectMenu(session, down.entries === down.want ? 0 : 5, 'stick-up', 5);
    assert.equal(down.entries, down.want, `the stick's first push down left the highlight at ${down.entries}, then up gave ${up.entries}`);
    assert.equal(up.entries, up.want, 'the stick pushed up');
    ok(`gamepad: the left stick down highlights Settings (${down.entries}), up Play again (${up.entries})`);
  });

  it('starts a game with south and fires with it held', { timeout: 90000 }, async () => {
    // Back to Play with the D-pad, wherever a failed stick check left the highlight.
    let menu = await expectMenu(session, 0, 'before-south', 1);
    if (menu.entries === 'nnnnnh' || menu.entries === 'nhnnnn') {
      await press(menu.entries === 'nnnnnh' ? DPAD_DOWN : DPAD_UP);
      menu = await expectMenu(session, 0, 'before-south', 5);
    }
    assert.equal(menu.entries, menu.want, 'Play highlighted before south');
    await press(SOUTH);
    const prepare = await waitText(session, 'prepare', -1.25, 0.0, 30, 'Prepare!!!', 15);
    assert.ok(prepare.found, `'Prepare!!!' after south on Play (match ${prepare.score})`);
    const rest = await lookNumber('muzzle', await session.shot('resting'));
    await press(WEST);
    await button(SOUTH, true);
    await sleep(600);
    const firing = await lookNumber('muzzle', await session.shot('firing'));
    await button(SOUTH, false);
    await sleep(1000);
    const after = await lookNumber('muzzle', await session.shot('after-firing'));
    assert.ok(firing > 0.05 && rest < 0.02 && after < 0.02,
      `muzzle-flash share ${rest} before south, ${firing} while held, ${after} after`);
    ok(`gamepad: south on Play starts the countdown ('Prepare!!!' match ${prepare.score}); south held fires: muzzle-flash pixels ${rest} before, ${firing} while held, ${after} after`);
  });

  it('moves the virus with the left stick from its first push', { timeout: 60000 }, async () => {
    const from = await virusAt(session, 'stick-before');
    await push(STICK_X, 1, 500);
    await sleep(800);
    const right = await virusAt(session, 'stick-right');
    // A second push, to tell a stick the game never hears from one whose first push is lost.
    await push(STICK_X, 1, 500);
    await sleep(800);
    const again = await virusAt(session, 'stick-right-again');
    assert.ok(from !== null && right !== null, `virus found at x ${from}, ${right}`);
    assert.ok(right > from + 0.5, `the stick's first push right moved the virus from x ${from} to ${right} (a second push then to ${again})`);
    ok(`gamepad: the left stick pushed right moves the virus: x ${from} before, ${right} after`);
  });

  it('met no error on the way', async () => {
    ok(`gamepad: ${await expectClean(session)}`);
  });
});
