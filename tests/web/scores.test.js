// The high-score table in the page's storage, in wide.html where F2 ends a game at once: the
// typed name and the score go in as the native file's lines, another game after a reload adds its
// line and keeps the others (also one another page wrote meanwhile), storage that refuses the
// table is said once while the table lasts for the page, and storage that cannot be read is said
// once while the page keeps its table and its games, writes nothing, and gets them all once it
// works again.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  TEXT_MATCH, sleep, ok, serveSite, launch, Session, expectMenu, waitText, scoreLine, expectClean,
} = require('./lib/browser.js');

const KEY = 'hemorune/hiscore.txt';
const NAME = 'WEB SCORE';

function stored(session) {
  return session.page.evaluate((key) => window.localStorage.getItem(key), KEY);
}

// From the main menu with Play highlighted: Play, then F2 at once; resolves when CHANGED(page)
// holds, which the game's write of the table makes true.
async function f2Game(session, changed, arg) {
  await session.hold('Enter');
  await sleep(1000);
  await session.hold('F2', 400);
  await session.waitFor(changed, 60, arg);
}

// The high-score screen after the dying sequence, with LINE at the top; back to the menu.
async function topLine(session, line, name) {
  const seen = await waitText(session, name, -3.7, 1.5, 30, '01 ' + line, 40);
  assert.ok(seen.found, `the high-score screen does not show '01 ${line}' (match ${seen.score})`);
  await session.hold('Enter');
  const menu = await expectMenu(session, 0, name + '-menu');
  assert.equal(menu.entries, menu.want, 'Enter on the high-score screen returns to the menu');
  return seen.score;
}

describe('high scores in the page\'s storage (wide.html)', () => {
  let server;
  let browser;
  let session;
  let first;

  before(async () => {
    server = await serveSite();
    browser = await launch();
    session = await Session.open(browser, server.origin, 'wide.html');
    await session.waitFirstFrame();
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  it('keeps the typed name and the score of an F2 game, as the native file has them', { timeout: 150000 }, async () => {
    assert.equal(await stored(session), null, 'a fresh profile already has a table');
    await session.keys('ArrowDown', 'Enter');
    await sleep(1000);
    await session.keys('ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown');
    for (let i = 0; i < 8; i++) await session.hold('Backspace', 150);
    await session.typeName(NAME);
    const typed = await waitText(session, 'name', -0.5, -3.0, 30, NAME);
    assert.ok(typed.found, `the typed name on the Settings screen (match ${typed.score})`);
    await session.keys('ArrowDown', 'Enter');
    const menu = await expectMenu(session, 0, 'applied');
    assert.equal(menu.entries, menu.want, 'Apply returns to the main menu');
    await f2Game(session, (key) => window.localStorage.getItem(key) !== null, KEY);
    first = await stored(session);
    const match = scoreLine(NAME).exec(first);
    assert.ok(match, `the table is '${JSON.stringify(first)}', not one line '${NAME.padEnd(14)}<score>'`);
    ok(`storage holds ${JSON.stringify(first)}: the typed name (match ${typed.score} in Settings) padded to 14 and the score ${match[1]}, one line, no line break`);
    const score = await topLine(session, first, 'first-table');
    ok(`the high-score screen shows '01 ${first}' (text match ${score} >= ${TEXT_MATCH})`);
  });

  it('adds a later game\'s line after a reload and keeps the others', { timeout: 150000 }, async () => {
    await session.reload();
    await session.waitFirstFrame();
    // Another page of the site writes its table (a better score on top) after this one started:
    // the game reads the table again when it writes, so that line stays.
    const other = 'OTHER PAGE    ' + (Number(scoreLine(NAME).exec(first)[1]) + 50);
    await session.page.evaluate((key, value) => window.localStorage.setItem(key, value),
      KEY, other + '\n' + first);
    await f2Game(session, (key) => window.localStorage.getItem(key).split('\n').length >= 3, KEY);
    const table = await stored(session);
    const lines = table.split('\n');
    assert.equal(lines.length, 3, `the table after the second game: ${JSON.stringify(table)}`);
    assert.ok(lines.includes(first), `the first game's line is gone: ${JSON.stringify(table)}`);
    assert.ok(lines.includes(other), `the other page's line is gone: ${JSON.stringify(table)}`);
    const added = lines.filter((line) => line !== first && line !== other);
    assert.equal(added.length, 1);
    assert.match(added[0], scoreLine('Unknown'), 'the new line (the name after a reload is the default)');
    assert.ok(!table.endsWith('\n'), 'a line break after the last line');
    const scores = lines.map((line) => Number(line.slice(14)));
    assert.ok(scores.every((score, i) => i === 0 || score <= scores[i - 1]), `the table is not best first: ${JSON.stringify(table)}`);
    ok(`after a reload and another page's write the table is ${JSON.stringify(table)}: the new line ${JSON.stringify(added[0])} added, the first and the other page's kept`);
  });

  it('met no error on the way', async () => {
    ok(`scores: ${await expectClean(session)}`);
  });
});

// In the page before its scripts: the storage refuses every write, as a full or forbidden one
// does; what the game tried to write, and every time the notice's text is set, are kept.
function refuseStorage() {
  window.__refused = [];
  window.__noticeSets = 0;
  Storage.prototype.setItem = function (key, value) {
    window.__refused.push([key, String(value)]);
    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  };
  document.addEventListener('DOMContentLoaded', () => {
    const notice = document.getElementById('notice');
    new MutationObserver((records) => {
      window.__noticeSets += records.filter((record) => record.type === 'childList').length;
    }).observe(notice, { childList: true, characterData: true, subtree: true });
  });
}

describe('storage that refuses the table (wide.html)', () => {
  let server;
  let browser;
  let session;

  before(async () => {
    server = await serveSite();
    browser = await launch();
    session = await Session.open(browser, server.origin, 'wide.html', { beforeLoad: [refuseStorage] });
    await session.waitFirstFrame();
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  const refused = () => session.page.evaluate(() => window.__refused.filter(([key]) => key === 'hemorune/hiscore.txt').map(([, value]) => value));

  it('says so once and plays on, the table lasting for the page', { timeout: 200000 }, async () => {
    const quiet = await session.notices();
    assert.equal(quiet.notice, null, 'the notice shows before any write');
    await f2Game(session, () => window.__refused.length >= 1);
    const tries = await refused();
    const entry = tries[tries.length - 1];
    assert.match(entry, scoreLine('Unknown'), 'the refused table of the first game');
    const notices = await session.notices();
    assert.equal(notices.notice, 'This browser does not keep the high scores: they last until the page is closed.');
    const score = await topLine(session, entry, 'refused-table');
    ok(`refused storage: the notice "${notices.notice}" shows; the game plays on and its high-score screen shows '01 ${entry}' (text match ${score})`);

    await f2Game(session, () => window.__refused.length >= 2);
    const again = await refused();
    const table = again[again.length - 1].split('\n');
    const sets = await session.page.evaluate(() => window.__noticeSets);
    const kept = await session.page.evaluate((key) => window.localStorage.getItem(key), KEY);
    assert.equal(table.length, 2, `the second game's table ${JSON.stringify(again[again.length - 1])}`);
    assert.ok(table.includes(entry), 'the first game\'s line lasts for the page');
    assert.equal(sets, 1, 'times the notice was set');
    assert.equal(kept, null, 'the storage holds a table after all');
    ok(`refused storage: a second game's table ${JSON.stringify(table.join('\n'))} keeps the first line; the notice was set ${sets} time(s) for ${again.length} refused writes; storage empty`);
  });

  it('met no error on the way', async () => {
    ok(`refused storage: ${await expectClean(session)}`);
  });
});

// In the page before its scripts: a storage whose reads and writes the test makes throw, as a
// browser's privacy settings or a full storage do. Every read that throws and every write tried
// are counted, and every time the notice's text is set.
function flakyStorage() {
  const getItem = Storage.prototype.getItem;
  const setItem = Storage.prototype.setItem;
  window.__storage = { reads: 'work', writes: 'work', failedReads: 0, tried: [], noticeSets: 0 };
  window.__storage.setAsItWas = (key, value) => setItem.call(window.localStorage, key, value);
  window.__storage.storedNow = (key) => getItem.call(window.localStorage, key);
  Storage.prototype.getItem = function (key) {
    if (window.__storage.reads === 'throw') {
      window.__storage.failedReads += 1;
      throw new DOMException('The operation is insecure.', 'SecurityError');
    }
    return getItem.call(this, key);
  };
  Storage.prototype.setItem = function (key, value) {
    window.__storage.tried.push([window.__storage.writes, key, String(value)]);
    if (window.__storage.writes === 'throw') {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    return setItem.call(this, key, value);
  };
  document.addEventListener('DOMContentLoaded', () => {
    const notice = document.getElementById('notice');
    new MutationObserver((records) => {
      window.__storage.noticeSets += records.filter((record) => record.type === 'childList').length;
    }).observe(notice, { childList: true, characterData: true, subtree: true });
  });
}

describe('storage that cannot be read, then refuses the table, then works again (wide.html)', () => {
  const TABLE = 'READ BEFORE   900\nREAD BEFORE   800';
  let server;
  let browser;
  let session;

  before(async () => {
    server = await serveSite();
    browser = await launch();
    session = await Session.open(browser, server.origin, 'wide.html', { beforeLoad: [flakyStorage] });
    await session.waitFirstFrame();
    await session.page.evaluate((key, table) => window.__storage.setAsItWas(key, table), KEY, TABLE);
  }, { timeout: 120000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
  });

  const storage = () => session.page.evaluate((key) => ({
    failedReads: window.__storage.failedReads,
    tried: window.__storage.tried.filter(([, name]) => name === key).map(([how, , value]) => [how, value]),
    noticeSets: window.__storage.noticeSets,
    stored: window.__storage.storedNow(key),
  }), KEY);
  const setStorage = (reads, writes) => session.page.evaluate((r, w) => {
    window.__storage.reads = r;
    window.__storage.writes = w;
  }, reads, writes);

  it('keeps the table in the page, says so once and writes nothing while it cannot be read', { timeout: 200000 }, async () => {
    // The high-score screen (the main menu's fourth entry) reads the stored table while it can.
    await session.keys('ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
    await topLine(session, TABLE.split('\n')[0], 'stored-table');
    await setStorage('throw', 'work');
    await f2Game(session, () => window.__storage.failedReads >= 1);
    const notices = await session.notices();
    assert.equal(notices.notice, 'The stored high scores cannot be read: new ones stay with this page and go in once they can be read again.');
    // The screen reads again and fails again: the table this page read before, and the game.
    const score = await topLine(session, TABLE.split('\n')[0], 'unreadable-table');
    const seen = await storage();
    assert.ok(seen.failedReads >= 2, `reads that threw: ${seen.failedReads}`);
    assert.deepEqual(seen.tried, [], 'a write while the table cannot be read');
    assert.equal(seen.stored, TABLE, 'the stored table changed');
    assert.equal(seen.noticeSets, 1, 'times the notice was set');
    ok(`unreadable storage: the notice "${notices.notice}" shows once for ${seen.failedReads} failed reads; the screen shows '01 ${TABLE.split('\n')[0]}' (text match ${score}); nothing written, the stored table as it was`);
  });

  it('then, with writes refused, keeps the whole table in the page', { timeout: 200000 }, async () => {
    await setStorage('work', 'throw');
    await f2Game(session, () => window.__storage.tried.length >= 1);
    const seen = await storage();
    assert.equal(seen.tried.length, 1);
    const lines = seen.tried[0][1].split('\n');
    assert.equal(lines.length, 4, `the refused table ${JSON.stringify(seen.tried[0][1])}`);
    assert.deepEqual(lines.slice(0, 2), TABLE.split('\n'));
    assert.ok(lines.slice(2).every((line) => scoreLine('Unknown').test(line)), `the two games' lines in ${JSON.stringify(lines)}`);
    assert.equal(seen.stored, TABLE, 'the stored table changed');
    await topLine(session, TABLE.split('\n')[0], 'refused-after-unreadable');
    ok(`refused writes: the refused table holds the stored two lines and both games' lines: ${JSON.stringify(lines)}`);
  });

  it('then, with storage working again, stores the table as it was with every game added', { timeout: 200000 }, async () => {
    await setStorage('work', 'work');
    await f2Game(session, (key) => window.__storage.tried.filter(([how, name]) => how === 'work' && name === key).length >= 1, KEY);
    const seen = await storage();
    const lines = seen.stored.split('\n');
    assert.equal(lines.length, 5, `the stored table ${JSON.stringify(seen.stored)}`);
    assert.deepEqual(lines.slice(0, 2), TABLE.split('\n'), 'the table as it was, on top');
    assert.ok(lines.slice(2).every((line) => scoreLine('Unknown').test(line)), `the three games' lines in ${JSON.stringify(lines)}`);
    await topLine(session, TABLE.split('\n')[0], 'working-again');
    ok(`storage working again: it holds ${JSON.stringify(seen.stored)}, the table as it was and all three games`);
  });

  it('met no error on the way', async () => {
    ok(`failed reads: ${await expectClean(session)}`);
  });
});
