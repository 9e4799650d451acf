// Both pages as a player meets them: the menu at the page's drawing size and looking as the
// native program draws it, Settings taking a typed name, Enter starting a game whose virus moves
// and fires on held keys, the game keys never scrolling the page, Escape ending the game, and no
// error of any kind on the way.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  PAGES, TEXT_MATCH, sleep, ok, serveSite, launch, Session, look, lookNumber, waitText,
  expectMenu, virusAt, convert, expectClean, nativeShots, pngSize,
} = require('./lib/browser.js');

const NAME = 'WEB TEST';
// Normalised RMSE of a whole frame to the native one. A correct build measures about 0.002 (the
// same pictures, filtered alike); a black canvas about 0.3, the right picture moved by a few
// pixels well over 0.1.
const LOOK_MATCH = 0.03;
// Settings' full-screen row: OFF is chosen in the browser, ON on the native desktop.
const FULL_SCREEN_CHOICE = [1.0, 1.5, 1, 2.2, 0.8];

for (const file of Object.keys(PAGES)) {
  const size = PAGES[file];
  describe(`${file} (${size.program}, ${size.width}x${size.height})`, () => {
    let server;
    let browser;
    let session;
    let native;

    before(async () => {
      native = await nativeShots(size.program, `${size.width}x${size.height}`, NAME);
      server = await serveSite();
      browser = await launch();
      session = await Session.open(browser, server.origin, file);
    }, { timeout: 240000 });

    after(async () => {
      if (browser) await browser.close();
      if (server) await server.close();
    });

    // The same picture blank, and moved by a few pixels: what the threshold must refuse.
    async function spoiled(shot, reference, name) {
      const black = shot.replace(/\.png$/, '-black.png');
      const moved = shot.replace(/\.png$/, '-moved.png');
      await convert(shot, '-fill', 'black', '-colorize', '100', black);
      await convert(shot, '-roll', '+8+6', moved);
      const args = name === 'settings' ? FULL_SCREEN_CHOICE : [];
      const what = args.length ? 'rmse_without' : 'rmse';
      return {
        black: await lookNumber(what, black, reference, ...args),
        moved: await lookNumber(what, moved, reference, ...args),
      };
    }

    it('shows the main menu at the drawing size, as the native program draws it', { timeout: 120000 }, async () => {
      await session.waitFirstFrame();
      const canvas = await session.page.evaluate(() => {
        const element = document.getElementById('canvas');
        const box = element.getBoundingClientRect();
        return { width: element.width, height: element.height, shownWidth: box.width, shownHeight: box.height, focused: document.activeElement === element };
      });
      assert.deepEqual([canvas.width, canvas.height], [size.width, size.height], 'canvas drawing size');
      assert.deepEqual([canvas.shownWidth, canvas.shownHeight], [size.width, size.height], 'canvas shown unscaled');
      assert.ok(canvas.focused, 'the canvas has the focus after load');
      const state = await session.state();
      const menu = await expectMenu(session, 0, 'menu');
      assert.equal(menu.entries, menu.want, `menu highlight (title RMSE ${menu.title})`);
      assert.deepEqual(pngSize(menu.shot), [size.width, size.height], 'canvas screenshot size');
      const rmse = await lookNumber('rmse', menu.shot, native.menu);
      const bad = await spoiled(menu.shot, native.menu, 'menu');
      assert.ok(bad.black > LOOK_MATCH && bad.moved > LOOK_MATCH,
        `the native menu picture cannot tell a spoiled canvas (black ${bad.black}, moved ${bad.moved})`);
      assert.ok(rmse < LOOK_MATCH, `menu RMSE ${rmse} to the native menu (threshold ${LOOK_MATCH})`);
      ok(`${file}: canvas ${canvas.width}x${canvas.height} shown unscaled and focused, its screenshot ${pngSize(menu.shot).join('x')}; ${state.frames} frames presented; main menu with Play highlighted (${menu.entries}, title RMSE ${menu.title})`);
      ok(`${file}: main menu RMSE ${rmse} to the native ${size.program} (threshold ${LOOK_MATCH}; a black canvas measures ${bad.black}, the picture moved by 8,6 px ${bad.moved})`);
    });

    it('takes a typed name in Settings, as the native program shows it', { timeout: 120000 }, async () => {
      await session.keys('ArrowDown', 'Enter');
      await sleep(1000);
      await session.keys('ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown');
      for (let i = 0; i < 8; i++) await session.hold('Backspace', 150);
      await session.typeName(NAME);
      const seen = await waitText(session, 'settings', -0.5, -3.0, 30, NAME);
      assert.ok(seen.found, `the typed name '${NAME}' on the name row (match ${seen.score})`);
      const rmse = await lookNumber('rmse_without', seen.shot, native.settings, ...FULL_SCREEN_CHOICE);
      const bad = await spoiled(seen.shot, native.settings, 'settings');
      assert.ok(bad.black > LOOK_MATCH && bad.moved > LOOK_MATCH,
        `the native settings picture cannot tell a spoiled canvas (black ${bad.black}, moved ${bad.moved})`);
      assert.ok(rmse < LOOK_MATCH, `Settings RMSE ${rmse} to the native Settings (threshold ${LOOK_MATCH})`);
      ok(`${file}: Settings shows the typed name '${NAME}' (text match ${seen.score} >= ${TEXT_MATCH}; ${native.said})`);
      ok(`${file}: Settings with the name RMSE ${rmse} to the native one, full-screen choice left out (threshold ${LOOK_MATCH}; black ${bad.black}, moved ${bad.moved})`);
      await session.keys('ArrowDown', 'Enter');
      const menu = await expectMenu(session, 0, 'applied');
      assert.equal(menu.entries, menu.want, 'Apply returns to the main menu with Play highlighted');
    });

    it('starts a game with Enter; held Ctrl fires and held arrows move the virus', { timeout: 120000 }, async () => {
      await session.hold('Enter');
      const prepare = await waitText(session, 'prepare', -1.25, 0.0, 30, 'Prepare!!!', 15);
      assert.ok(prepare.found, `'Prepare!!!' after Enter on Play (match ${prepare.score})`);
      ok(`${file}: Enter on Play starts the countdown: 'Prepare!!!' (text match ${prepare.score})`);

      const rest = await lookNumber('muzzle', await session.shot('resting'));
      await session.hold('ShiftLeft', 300);
      await session.page.keyboard.down('ControlLeft');
      await sleep(600);
      const firing = await lookNumber('muzzle', await session.shot('firing'));
      await session.page.keyboard.up('ControlLeft');
      await sleep(1000);
      const after = await lookNumber('muzzle', await session.shot('after-firing'));
      assert.ok(firing > 0.05 && rest < 0.02 && after < 0.02,
        `muzzle-flash share ${rest} before Ctrl, ${firing} while held, ${after} after`);
      ok(`${file}: held Ctrl fires: muzzle-flash pixels ${rest} before, ${firing} while held, ${after} after release`);

      const from = await virusAt(session, 'virus-before');
      await session.hold('ArrowRight', 500);
      await sleep(800);
      const right = await virusAt(session, 'virus-right');
      await session.hold('ArrowLeft', 500);
      await sleep(800);
      const left = await virusAt(session, 'virus-left');
      assert.ok(from !== null && right !== null && left !== null, `virus found at x ${from}, ${right}, ${left}`);
      assert.ok(right > from + 0.5 && left < right - 0.5,
        `virus x ${from}, after Right ${right}, after Left ${left}`);
      ok(`${file}: held arrows move the virus: x ${from}, after Right ${right}, after Left ${left}`);
    });

    it('keeps the page still when the game keys are pressed', { timeout: 60000 }, async () => {
      await session.page.setViewport({ width: 700, height: 400 });
      await sleep(500);
      const room = await session.page.evaluate(() => {
        const taller = document.documentElement.scrollHeight;
        window.scrollTo(0, 10);
        const scrolled = window.scrollY;
        window.scrollTo(0, 0);
        return { taller, inner: window.innerHeight, scrolled, focused: document.activeElement.id };
      });
      assert.ok(room.scrolled > 0, `the page cannot scroll at all (height ${room.taller} in ${room.inner})`);
      const moved = [];
      for (const code of ['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft', 'Space', 'Backspace', 'ShiftLeft', 'ControlLeft']) {
        await session.hold(code);
        const y = await session.page.evaluate(() => window.scrollY);
        if (y !== 0) moved.push(`${code}: scrollY ${y}`);
      }
      const frames = (await session.state()).frames;
      await session.page.setViewport({ width: 1400, height: 1000 });
      assert.deepEqual(moved, [], 'keys scrolled the page');
      ok(`${file}: a page ${room.taller} px tall in a ${room.inner} px viewport (scrollable: scrollTo gave ${room.scrolled}) stays at scrollY 0 through Arrows, Space, Backspace, Shift and Ctrl (focus on #${room.focused}, ${frames} frames)`);
    });

    it('ends the game on Escape in play and shows the ended notice', { timeout: 60000 }, async () => {
      await session.hold('Escape');
      await session.waitFor(() => window.hemorune.ended, 15);
      const state = await session.state();
      const notices = await session.notices();
      await sleep(1000);
      const later = await session.state();
      assert.equal(state.exitStatus, 1, 'exit status after Escape');
      assert.equal(notices.ended, 'The game has ended. Reload the page to play again.');
      assert.equal(later.frames, state.frames, 'frames presented after the end');
      ok(`${file}: Escape in play ends the game: exitStatus ${state.exitStatus}, "${notices.ended}" shown, frames stay at ${later.frames}`);
    });

    it('met no error on the way', async () => {
      ok(`${file}: ${await expectClean(session)}`);
    });
  });
}
