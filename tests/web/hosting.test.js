// The site as a host serves it: Debian's nginx with the shipped site configuration
// (dist/server/), in front of hemorune-scores on SQLite, both started here with their own ports,
// prefix and directories. A game played with keys in wide.html goes to the server, which enters
// what its re-run scores: the page's line shows the rank and links to the table, GET /api/scores
// and /scores/ list the game with the page's score, and the table's link plays it back. A game the server refuses is said with the
// server's words. With the server stopped the line says so, the local table and the replay keep
// the game, and the next page sends it once the server is back. A page of another origin named in
// the CORS map may send games; one not named may not.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const fs = require('fs');
const os = require('os');
const http = require('http');
const { spawn, execFileSync } = require('child_process');
const {
  REPO, SITE_DIR, sleep, ok, launch, Session, scoreLine, expectClean,
} = require('./lib/browser.js');

const SCORES = process.env.HEMORUNE_SCORES || path.join(REPO, 'build', 'hemorune-scores');
const NGINX = process.env.NGINX || '/usr/sbin/nginx';
// Three ports from here: the site, a page of another origin, the score server.
const PORT = Number(process.env.HEMORUNE_HOSTING_PORT || 18300);
const SITE_PORT = PORT;
const OTHER_PORT = PORT + 1;
const SERVER_PORT = PORT + 2;
const SITE = `http://127.0.0.1:${SITE_PORT}`;
const OTHER = `http://127.0.0.1:${OTHER_PORT}`;
const DIST = path.join(REPO, 'dist', 'server');
const GOLDEN = path.join(REPO, 'tests', 'replays', 'golden.hemorune-replay');

// request(method, address, body, headers): { status, headers, text } of one HTTP request.
function request(method, address, body = null, headers = {}) {
  return new Promise((resolve, reject) => {
    const sent = http.request(address, { method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({
        status: response.statusCode,
        headers: response.headers,
        text: Buffer.concat(chunks).toString('utf8'),
      }));
    });
    sent.on('error', reject);
    sent.end(body);
  });
}

async function waitAnswer(address, what, seconds = 20) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    try {
      const answer = await request('GET', address);
      if (answer.status === 200) return;
    } catch (e) {
      // Not listening yet.
    }
    if (Date.now() > until) throw new Error(`${what} does not answer ${address}`);
    await sleep(100);
  }
}

// A child process whose output goes to LOG; stop() ends it with SIGTERM and waits.
function startProcess(file, args, log) {
  const out = fs.openSync(log, 'a');
  const child = spawn(file, args, { stdio: ['ignore', out, out] });
  fs.closeSync(out);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    child,
    exited,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

// The shipped site with this test's ports and folders, and the CORS map naming ORIGIN: each line
// replaced must be found once, so that a change of the shipped file cannot leave it untested.
function siteConfiguration(root, origin) {
  let text = fs.readFileSync(path.join(DIST, 'hemorune.nginx.conf'), 'utf8');
  const replace = (line, by) => {
    const count = text.split('\n').filter((l) => l.trim() === line).length;
    assert.equal(count, 1, `'${line}' is not once in hemorune.nginx.conf`);
    text = text.split('\n').map((l) => (l.trim() === line ? l.replace(line, by) : l)).join('\n');
  };
  replace('listen 80;', `listen 127.0.0.1:${SITE_PORT};`);
  replace('listen [::]:80;', '');
  replace('root /var/www/hemorune;', `root ${root};`);
  replace('server 127.0.0.1:8080;', `server 127.0.0.1:${SERVER_PORT};`);
  replace('# "https://games.example.org" $http_origin;', `"${origin}" $http_origin;`);
  replace('# include snippets/hemorune-scores-cors.conf;', 'include snippets/hemorune-scores-cors.conf;');
  return text;
}

// nginx with its own prefix: the configuration, pid, logs and temporary files in DIR; workers as
// nobody when the test runs as root.
function nginxConfiguration(dir, otherRoot) {
  const user = process.getuid() === 0 ? 'user nobody nogroup;' : '';
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((kind) => `    ${kind}_temp_path ${path.join(dir, 'temp', kind)};`).join('\n');
  return `${user}
daemon off;
worker_processes 1;
pid ${path.join(dir, 'nginx.pid')};
error_log ${path.join(dir, 'nginx-error.log')} notice;
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log ${path.join(dir, 'nginx-access.log')};
${temp}
    include hemorune.conf;
    # A page of another origin.
    server {
        listen 127.0.0.1:${OTHER_PORT};
        root ${otherRoot};
    }
}
`;
}

function base64(bytes) {
  return Buffer.from(bytes).toString('base64');
}

// The page's line below the canvas, with its link, or null while hidden.
function scoresLine(session) {
  return session.page.evaluate(() => {
    const line = document.getElementById('scores');
    const link = document.getElementById('scores-table');
    return line.hidden ? null : { text: line.textContent, link: link ? link.href : null };
  });
}

// From the main menu: Play, after the countdown three clips fired at what comes down the middle,
// then F2; resolves to the page's state once the game's replay was kept and sent.
async function playGame(session, sent) {
  await session.hold('Enter');
  await sleep(6000); // the countdown
  for (let clip = 0; clip < 3; clip++) {
    await session.hold('ControlLeft', 2500);
    await session.hold('ShiftLeft', 300);
  }
  await session.hold('F2', 400);
  await session.waitFor((count) => window.hemorune.submissions.length >= count, 90, sent);
  return session.state();
}

function localTable(session) {
  return session.page.evaluate(() => window.localStorage.getItem('hemorune/hiscore.txt'));
}

async function listScores() {
  const answer = await request('GET', `${SITE}/api/scores?program=hemorune-wide&limit=50`);
  assert.equal(answer.status, 200, answer.text);
  const body = JSON.parse(answer.text);
  return body.entries;
}

describe('the hosted site: nginx, hemorune-scores and the page', () => {
  let dir;
  let nginx;
  let server;
  let browser;
  let session;
  let first;
  let passed = 0;
  const serverArgs = () => ['serve', '--listen', `127.0.0.1:${SERVER_PORT}`,
    '--database', path.join(dir, 'scores.sqlite'), '--trusted-proxy', '127.0.0.1'];

  async function startServer() {
    server = startProcess(SCORES, serverArgs(), path.join(dir, 'server.log'));
    await waitAnswer(`http://127.0.0.1:${SERVER_PORT}/healthz`, 'hemorune-scores');
  }

  before(async () => {
    assert.ok(fs.existsSync(SCORES), `no ${SCORES}`);
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hemorune-hosting-'));
    // nginx's workers run as nobody under root: they must reach the site through here.
    fs.chmodSync(dir, 0o755);
    const site = path.join(dir, 'site');
    fs.mkdirSync(site);
    for (const name of fs.readdirSync(SITE_DIR)) {
      fs.symlinkSync(path.join(SITE_DIR, name), path.join(site, name));
    }
    fs.writeFileSync(path.join(site, 'scores.json'), '{"server": "/api"}\n');
    const other = path.join(dir, 'other');
    fs.mkdirSync(other);
    fs.writeFileSync(path.join(other, 'index.html'), '<!doctype html><title>Another origin</title>\n');
    const conf = path.join(dir, 'conf');
    fs.mkdirSync(path.join(conf, 'snippets'), { recursive: true });
    for (const snippet of ['hemorune-scores-proxy.conf', 'hemorune-scores-cors.conf']) {
      fs.copyFileSync(path.join(DIST, snippet), path.join(conf, 'snippets', snippet));
    }
    fs.writeFileSync(path.join(conf, 'hemorune.conf'), siteConfiguration(site, OTHER));
    fs.writeFileSync(path.join(conf, 'nginx.conf'), nginxConfiguration(dir, other));
    fs.mkdirSync(path.join(dir, 'temp'));
    const nginxArgs = ['-p', dir + '/', '-c', path.join(conf, 'nginx.conf'), '-e', 'stderr'];
    execFileSync(NGINX, ['-t', '-q', ...nginxArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
    nginx = startProcess(NGINX, nginxArgs, path.join(dir, 'nginx.log'));
    await waitAnswer(`${SITE}/index.html`, 'nginx');
    await startServer();
    browser = await launch();
    ok(`nginx on ${SITE} (the shipped site, CORS for ${OTHER}) before hemorune-scores on 127.0.0.1:${SERVER_PORT}, SQLite in ${dir}`);
  }, { timeout: 60000 });

  after(async () => {
    if (browser) await browser.close();
    if (server) await server.stop();
    if (nginx) await nginx.stop();
    // Kept for a look when something failed.
    if (dir && passed === 4) fs.rmSync(dir, { recursive: true, force: true });
    else if (dir) console.log(`the logs and the database are kept in ${dir}`);
  });

  it('enters a game played on the page and shows its rank, linking to the table', { timeout: 180000 }, async () => {
    session = await Session.open(browser, SITE, 'wide.html');
    await session.waitFirstFrame();
    const state = await playGame(session, 1);
    assert.equal(state.scoreServer, `${SITE}/api`);
    const kept = state.replays[0];
    const sent = state.submissions[0];
    assert.ok(sent.entered, `the server did not enter it: ${JSON.stringify(sent)}`);
    const table = scoreLine('Unknown').exec(await localTable(session));
    assert.ok(table, 'the local table has no line for the game');
    assert.equal(sent.score, kept.score, 'the server\'s re-run scored otherwise than the page');
    assert.equal(Number(table[1]), kept.score);
    const line = await scoresLine(session);
    assert.deepEqual(line, {
      text: `On the score server's table at rank ${sent.rank} with ${kept.score} points. See the table`,
      link: `${SITE}/scores/`,
    });
    const listed = (await listScores()).find((entry) => entry.id === sent.id);
    assert.ok(listed, `GET /api/scores does not list entry ${sent.id}`);
    assert.equal(listed.score, kept.score);
    assert.equal(listed.name, 'Unknown');
    await Promise.all([session.page.waitForNavigation(), session.page.click('#scores-table')]);
    const shown = await session.page.evaluate(() => document.body.innerText);
    assert.match(shown, new RegExp(`Unknown\\s+${kept.score}\\b`), `/scores/ does not show the game:\n${shown}`);
    // Its "watch" link plays the server's copy in the site's page, to the re-run's line.
    const watch = await session.page.evaluate(() => {
      const rows = Array.from(document.querySelectorAll('tr')).filter((row) => /Unknown/.test(row.innerText));
      const link = rows.length === 1 ? rows[0].querySelector('a[href*="replay="]') : null;
      return link ? link.href : null;
    });
    assert.ok(watch && watch.startsWith(`${SITE}/wide.html?replay=`), `the table's link to watch it: ${watch}`);
    await session.page.goto(`${watch}&speed=16`);
    await session.waitFor(() => window.hemorune.ended, 120);
    const watched = session.consoleLines.find((text) => / exact: /.test(text)) || '';
    assert.match(watched, new RegExp(`exact: hemorune-wide score ${kept.score} `), session.consoleLines.join('\n'));
    const bytes = await session.page.evaluate((name) => window.localStorage.getItem('hemorune/replay/' + name), kept.name);
    first = { kept, sent, bytes };
    ok(`the page's game (score ${kept.score}, the local table's) is entry ${sent.id} at rank ${sent.rank} in GET /api/scores and on /scores/, whose link plays it back (${watched.replace(/^log: /, '')}); the line said "${line.text}"`);
    await expectClean(session);
    passed += 1;
  });

  it('says in the server\'s words why it did not take a game', { timeout: 60000 }, async () => {
    // The golden replay with one byte of its end changed: damaged or a desync, as the server finds.
    const damaged = fs.readFileSync(GOLDEN);
    damaged[damaged.length - 9] ^= 0x5a;
    const direct = await request('POST', `${SITE}/api/games`, damaged, { 'Content-Type': 'application/octet-stream' });
    const refusal = JSON.parse(direct.text).error;
    assert.ok(direct.status >= 400 && direct.status < 500 && refusal, `${direct.status} ${direct.text}`);
    const page = await Session.open(browser, SITE, 'wide.html', { allowedUrls: ['/api/games'] });
    await page.waitFirstFrame();
    await page.page.evaluate((data) => {
      Module.page.replayKept('damaged.hemorune-replay', Uint8Array.from(atob(data), (c) => c.charCodeAt(0)), 'hemorune-wide', 0);
    }, base64(damaged));
    await page.waitFor(() => window.hemorune.submissions.length > 0);
    const line = await scoresLine(page);
    assert.equal(line.text, `The score server did not take this game: ${refusal.replace(/[.\s]*$/, '.')}`);
    assert.equal(line.link, null);
    ok(`a damaged replay: ${direct.status}, and the line "${line.text}"`);
    await page.close();
    passed += 1;
  });

  it('lets a page of the origin the CORS map names send a game, and no other', { timeout: 60000 }, async () => {
    assert.ok(first, 'no game was played');
    const preflight = await request('OPTIONS', `${SITE}/api/games`, null, {
      Origin: OTHER, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type',
    });
    assert.equal(preflight.status, 204);
    assert.equal(preflight.headers['access-control-allow-origin'], OTHER);
    assert.match(preflight.headers['access-control-allow-methods'], /\bPOST\b/);
    const post = (page) => page.evaluate((address, data) => fetch(address, {
      method: 'POST',
      headers: { 'Content-Type': 'application/octet-stream' },
      body: Uint8Array.from(atob(data), (c) => c.charCodeAt(0)),
    }).then((response) => response.json().then((body) => ({ status: response.status, id: body.id })),
      (error) => ({ error: error.name })), `${SITE}/api/games`, first.bytes);
    const named = await browser.newPage();
    const unnamed = await browser.newPage();
    try {
      await named.goto(`${OTHER}/index.html`);
      // The same game again: its entry, with 200.
      assert.deepEqual(await post(named), { status: 200, id: first.sent.id });
      await unnamed.goto(`http://localhost:${OTHER_PORT}/index.html`);
      assert.deepEqual(await post(unnamed), { error: 'TypeError' });
    } finally {
      await named.close();
      await unnamed.close();
    }
    ok(`a page of ${OTHER} sent the game again (200, entry ${first.sent.id}) after the preflight; one of http://localhost:${OTHER_PORT} could not`);
    passed += 1;
  });

  it('keeps a game while the server is down and sends it once it is back', { timeout: 180000 }, async () => {
    assert.ok(first, 'no game was played');
    const stopped = await server.stop();
    assert.equal(stopped.code, 0, `hemorune-scores ended with ${JSON.stringify(stopped)} on SIGTERM`);
    session.allowedUrls.push('/api/games');
    await session.page.goto(`${SITE}/wide.html`);
    await session.waitFirstFrame();
    const state = await playGame(session, 1);
    const kept = state.replays[0];
    assert.equal(state.submissions[0].reached, false);
    const line = await scoresLine(session);
    assert.deepEqual(line, { text: 'The score server could not be reached; your game is kept here.', link: null });
    const table = (await localTable(session)).split('\n');
    assert.equal(table.length, 2, `the local table: ${JSON.stringify(table)}`);
    assert.ok(table.some((text) => Number(scoreLine('Unknown').exec(text)[1]) === kept.score),
      `the local table lacks the score ${kept.score}: ${JSON.stringify(table)}`);
    assert.ok(kept.stored, 'the replay was not kept');
    ok(`with the server stopped: "${line.text}"; the local table has both games (${JSON.stringify(table)})`);

    await startServer();
    await session.page.goto(`${SITE}/wide.html`);
    await session.waitFor(() => window.hemorune.submissions.length > 0, 30);
    const again = (await session.state()).submissions[0];
    assert.ok(again.entered, JSON.stringify(again));
    assert.equal(again.score, kept.score);
    const later = await scoresLine(session);
    assert.match(later.text, /^A game kept here while the score server could not be reached is on its table now: rank [0-9]+ with [0-9]+ points\. See the table$/);
    const listed = await listScores();
    assert.ok(listed.some((entry) => entry.id === again.id && entry.score === kept.score));
    assert.ok(listed.some((entry) => entry.id === first.sent.id));
    const unsent = await session.page.evaluate(() => window.localStorage.getItem('hemorune/unsent'));
    assert.equal(unsent, null, 'the game is still waiting to be sent');
    ok(`back, the server took the kept game at the next page (entry ${again.id}, score ${again.score}): "${later.text}"`);
    await expectClean(session);
    passed += 1;
  });
});
