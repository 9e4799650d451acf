// The sound's life in the page: silent (its AudioContext suspended) until the player's first key,
// which also reaches the game; running afterwards, with the game's clips started as it plays; and
// closed, with no clip started any more, once the game has ended; suspended, with the game and its
// clock, while the tab is hidden. Chromium runs with autoplay allowed, so only the page itself can
// be holding the sound back before the first key.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  sleep, ok, serveSite, launch, Session, expectMenu, expectClean, waitText, TEXT_MATCH,
} = require('./lib/browser.js');

// In the page before its scripts: every AudioContext made and every AudioBufferSourceNode start.
function audioWatch() {
  const watch = { contexts: [], starts: [] };
  window.__audio = watch;
  const Base = window.AudioContext;
  class Watched extends Base {
    constructor(...args) {
      super(...args);
      watch.contexts.push(this);
    }
  }
  window.AudioContext = Watched;
  window.webkitAudioContext = Watched;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    watch.starts.push({ at: performance.now(), ended: !!(window.hemorune && window.hemorune.ended) });
    return start.apply(this, args);
  };
}

function audio(session) {
  return session.page.evaluate(() => ({
    now: performance.now(),
    states: window.__audio.contexts.map((context) => context.state),
    times: window.__audio.contexts.map((context) => context.currentTime),
    starts: window.__audio.starts.map((start) => start.at),
    startsAfterEnd: window.__audio.starts.filter((start) => start.ended).length,
  }));
}

describe('sound (index.html)', () => {
  let server;
  let browser;
  let session;

  before(async () => {
    server = await serveSite();
    browser = await launch(['--autoplay-policy=no-user-gesture-required']);
    session = await Session.open(browser, server.origin, 'index.html', { beforeLoad: [audioWatch] });
    await session.waitFirstFrame();
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  let firstKeyAt;

  it('stays suspended until the first key, which then starts it and reaches the game', { timeout: 60000 }, async () => {
    await sleep(1500);
    const before = await audio(session);
    assert.ok(before.states.every((state) => state === 'suspended'),
      `audio contexts before any key: ${before.states.join(', ')}`);
    firstKeyAt = before.now;
    await session.hold('ArrowDown');
    await sleep(500);
    const first = await audio(session);
    await sleep(1000);
    const second = await audio(session);
    assert.ok(second.states.length > 0, 'no AudioContext after the first key');
    assert.ok(second.states.every((state) => state === 'running'), `audio contexts after the first key: ${second.states.join(', ')}`);
    const advanced = second.times.map((time, i) => time - first.times[i]);
    assert.ok(advanced.every((seconds) => seconds > 0), `audio clocks advanced by ${advanced.join(', ')} s in 1 s`);
    const menu = await expectMenu(session, 1, 'first-key');
    assert.equal(menu.entries, menu.want, 'the first key (Down) moved the menu highlight to Settings');
    ok(`sound: ${before.states.length} AudioContext(s) ${before.states.join(', ')} before any key (${before.starts.length} clip(s) queued meanwhile, silent); after the first key (Down) ${second.states.join(', ')}, clock advancing (${advanced.map((s) => s.toFixed(2)).join(', ')} s in 1 s); the key moved the highlight (${menu.entries})`);
  });

  it('starts the game\'s clips as it plays', { timeout: 60000 }, async () => {
    await session.keys('ArrowUp', 'Enter');
    await sleep(3000);
    const played = await audio(session);
    const sincePlay = played.starts.filter((at) => at > firstKeyAt).length;
    await session.hold('ShiftLeft', 300);
    await session.hold('ControlLeft', 1000);
    await sleep(500);
    const fired = await audio(session);
    const sinceFire = fired.starts.length - played.starts.length;
    assert.ok(sincePlay > 0, 'no clip started after the first key and Play');
    assert.ok(sinceFire > 0, 'no clip started by Shift and Ctrl in play');
    assert.ok(fired.states.every((state) => state === 'running'), `audio contexts in play: ${fired.states.join(', ')}`);
    ok(`sound: ${sincePlay} clip start(s) after the first key and Play, ${sinceFire} more on Shift and Ctrl; contexts ${fired.states.join(', ')}`);
  });

  it('closes the sound when the game ends and starts no clip afterwards', { timeout: 60000 }, async () => {
    await session.hold('Escape');
    await session.waitFor(() => window.hemorune.ended, 15);
    await session.hold('ControlLeft', 500);
    await sleep(2000);
    const later = await audio(session);
    assert.ok(later.states.every((state) => state === 'closed'), `audio contexts after the end: ${later.states.join(', ')}`);
    assert.equal(later.startsAfterEnd, 0, 'clips started after the end');
    ok(`sound: after the game ended the contexts are ${later.states.join(', ')} and no clip started in the 2.5 s after (${later.starts.length} in all)`);
  });

  it('met no error on the way', async () => {
    ok(`sound: ${await expectClean(session)}`);
  });
});

describe('a hidden tab (index.html)', () => {
  let server;
  let browser;
  let session;

  before(async () => {
    server = await serveSite();
    browser = await launch(['--autoplay-policy=no-user-gesture-required']);
    session = await Session.open(browser, server.origin, 'index.html', { beforeLoad: [audioWatch] });
    await session.waitFirstFrame();
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  it('stops the game, its clock and its sound, and goes on where it was', { timeout: 90000 }, async () => {
    await session.hold('Enter');
    const counting = await waitText(session, 'countdown', -1.25, 0.0, 30, 'Prepare!!!', 10);
    assert.ok(counting.found, `no countdown after Enter (match ${counting.score})`);
    // Another tab in front hides this one for longer than the whole five-second countdown.
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(500);
    const hidden = await session.page.evaluate(() => document.hidden);
    const from = (await session.state()).frames;
    const whileHidden = await audio(session);
    await sleep(6500);
    const to = (await session.state()).frames;
    await session.page.bringToFront();
    await other.close();
    await sleep(300);
    const shown = await audio(session);
    const still = await waitText(session, 'countdown-again', -1.25, 0.0, 30, 'Prepare!!!', 2);
    const over = await waitText(session, 'countdown-over', -1.25, 0.0, 30, 'Prepare!!!', 0);
    let left = over;
    for (let i = 0; i < 16 && left.score >= 0.5; ++i) {
      await sleep(500);
      left = await waitText(session, 'countdown-over', -1.25, 0.0, 30, 'Prepare!!!', 0);
    }
    assert.ok(hidden, 'the tab was not hidden behind the other one');
    assert.equal(to, from, 'frames presented while the tab was hidden');
    assert.ok(whileHidden.states.every((state) => state === 'suspended'), `audio while hidden: ${whileHidden.states.join(', ')}`);
    assert.ok(shown.states.every((state) => state === 'running'), `audio when shown again: ${shown.states.join(', ')}`);
    assert.ok(still.found, `the countdown ran out while the tab was hidden ('Prepare!!!' match ${still.score})`);
    assert.ok(left.score < 0.5, `the countdown never ended after the tab was shown again (match ${left.score})`);
    ok(`hidden tab: 6.5 s behind another tab, frames stayed at ${to}, sound ${whileHidden.states.join(', ')}; shown again, the 5 s countdown still on ('Prepare!!!' match ${still.score} >= ${TEXT_MATCH}), sound ${shown.states.join(', ')}, and the countdown then ended`);
  });

  it('met no error on the way', async () => {
    ok(`hidden tab: ${await expectClean(session)}`);
  });
});
