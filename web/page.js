// The page around the browser build: it fetches the game's data into the program's file system,
// starts the program, and shows what the desktop shows in windows of its own: the canvas (inside
// the page, scaled down to fit, or full screen), the message boxes, the end of the game. The
// program reaches it through Module.page (src/system/browser_host.js).
(function () {
  'use strict';

  var script = document.currentScript;
  var program = script.dataset.program;
  var canvas = document.getElementById('canvas');
  var screen = document.getElementById('screen');
  var box = document.getElementById('box');
  var logFrames = /[?&]framelog\b/.test(location.search);

  // What the page knows of the game, for the player's tools and the page's tests.
  var state = {
    frames: 0,
    // performance.now() of the start-up's steps, in milliseconds.
    dataLoadedAt: null,
    runtimeReadyAt: null,
    mainStartedAt: null,
    firstFrameAt: null,
    ended: false,
    exitStatus: null,
    boxesShown: 0,
    frameLog: logFrames ? [] : null,
    // The replays the page was given, in order: { name, program, score, stored }.
    replays: [],
    // The score server scores.json names (its address), null when the site keeps scores locally.
    scoreServer: null,
    // What the score server said of each game sent:
    // { name, reached, entered, later, rank, id, score, error }.
    submissions: [],
  };
  window.hemorune = state;

  var drawing = { width: canvas.width, height: canvas.height, fullScreen: false };

  var runtimeReady = false;
  var mainStarted = false;
  var boxOpen = false;
  var focusLost = false;

  // The canvas keeps its aspect: in the page no larger than the viewport, in full screen as large
  // as the screen.
  function fitCanvas() {
    var full = document.fullscreenElement === screen;
    var roomWidth = full ? screen.clientWidth : document.documentElement.clientWidth;
    var roomHeight = full ? screen.clientHeight : window.innerHeight;
    var scale = Math.min(roomWidth / drawing.width, roomHeight / drawing.height);
    if (!full) scale = Math.min(scale, 1);
    canvas.style.width = Math.floor(drawing.width * scale) + 'px';
    canvas.style.height = Math.floor(drawing.height * scale) + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  fitCanvas();

  // The canvas takes the keys: on load, on a click, and back from a box.
  function focusCanvas() {
    if (!boxOpen) canvas.focus({ preventScroll: true });
  }
  canvas.addEventListener('mousedown', function () { setTimeout(focusCanvas, 0); });
  canvas.addEventListener('blur', function () { focusLost = true; });
  window.addEventListener('load', focusCanvas);
  focusCanvas();

  // Keys held down now, and those held through a box: a key still held when a box closes
  // (the F1 that opened it, the Enter that closed it) goes on repeating, and its repeats must not
  // reach the game as new presses.
  var held = new Set();
  var heldThroughBox = new Set();
  window.addEventListener('keydown', function (event) {
    held.add(event.code);
    if (event.repeat && heldThroughBox.has(event.code) && event.target === canvas) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);
  window.addEventListener('keyup', function (event) {
    held.delete(event.code);
    heldThroughBox.delete(event.code);
  }, true);

  // The game's keys never scroll the page or reach the browser while the canvas has the focus.
  // Once the program's window exists SDL does this too; before it the page does.
  var gameKeys = /^(Arrow(Up|Down|Left|Right)|Control(Left|Right)|Shift(Left|Right)|Enter|NumpadEnter|Space|Backspace|Escape|F1|F2|Key[A-Z])$/;
  canvas.addEventListener('keydown', function (event) {
    if (gameKeys.test(event.code)) event.preventDefault();
  });

  function showBox(caption, text, icon, onClose) {
    boxOpen = true;
    state.boxesShown += 1;
    document.getElementById('box-caption').textContent = caption;
    document.getElementById('box-text').textContent = text;
    box.dataset.icon = String(icon);
    var close = function (event) {
      if (event) event.preventDefault();
      box.removeEventListener('keydown', onKey);
      box.removeEventListener('cancel', close);
      document.getElementById('box-ok').removeEventListener('click', close);
      if (box.open) box.close();
      boxOpen = false;
      held.forEach(function (code) { heldThroughBox.add(code); });
      focusCanvas();
      onClose();
    };
    // OK takes Enter, Space and Escape, and closes on the press, so the key's release is all the
    // game could see of it.
    var onKey = function (event) {
      if (event.key === 'Enter' || event.key === ' ' || event.key === 'Escape') close(event);
    };
    box.addEventListener('keydown', onKey);
    box.addEventListener('cancel', close);
    document.getElementById('box-ok').addEventListener('click', close);
    box.showModal();
    document.getElementById('box-ok').focus();
  }

  // Replays. Every game's replay is kept in the site's storage (the last game's, and the best nine
  // of each program; the oldest go first when the storage is full) and offered below the canvas.
  // A page watches one instead of playing when its address says ?replay=URL (a file of this site),
  // ?stored=NAME (one the site keeps) or ?dropped=NAME (a file dropped on the page); ?speed=N sets
  // the speed it starts at.
  var replayIndexKey = 'hemorune/replays';
  var replayBest = 9;
  var query = new URLSearchParams(location.search);
  var watching = query.has('replay') || query.has('stored') || query.has('dropped');

  function replayKey(name) { return 'hemorune/replay/' + name; }

  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(bytes.length, i + 8192)));
    }
    return btoa(text);
  }

  function fromBase64(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function readReplayIndex() {
    try {
      var index = JSON.parse(window.localStorage.getItem(replayIndexKey) || '[]');
      return Array.isArray(index) ? index : [];
    } catch (e) {
      return [];
    }
  }

  // The replays worth keeping: the newest, and the best of each program (of equal scores the
  // newer, as the high-score table orders them).
  function replaysToKeep(index) {
    // A game the score server has yet to get stays until it has it.
    var keep = new Set(readUnsent());
    var newest = index.reduce(function (a, b) { return !a || b.time >= a.time ? b : a; }, null);
    if (newest) keep.add(newest.name);
    ['hemorune', 'hemorune-wide'].forEach(function (name) {
      index.filter(function (entry) { return entry.program === name; })
        .sort(function (a, b) { return b.score - a.score || b.time - a.time; })
        .slice(0, replayBest)
        .forEach(function (entry) { keep.add(entry.name); });
    });
    return keep;
  }

  // True when the site keeps it; a browser that keeps nothing loses only the stored copy.
  function storeReplay(name, bytes, programName, score) {
    try {
      var index = readReplayIndex().filter(function (entry) { return entry.name !== name; });
      index.push({ name: name, program: programName, score: score, time: Date.now() });
      var keep = replaysToKeep(index);
      index.filter(function (entry) { return !keep.has(entry.name); }).forEach(function (entry) {
        window.localStorage.removeItem(replayKey(entry.name));
      });
      index = index.filter(function (entry) { return keep.has(entry.name); });
      var value = toBase64(bytes);
      for (;;) {
        try {
          window.localStorage.setItem(replayKey(name), value);
          window.localStorage.setItem(replayIndexKey, JSON.stringify(index));
          return true;
        } catch (full) {
          // Full: the oldest other replay goes first, until this one fits or none is left.
          var others = index.filter(function (entry) { return entry.name !== name; });
          if (others.length === 0) throw full;
          var oldest = others.reduce(function (a, b) { return b.time < a.time ? b : a; });
          window.localStorage.removeItem(replayKey(oldest.name));
          index = index.filter(function (entry) { return entry.name !== oldest.name; });
        }
      }
    } catch (e) {
      return false;
    }
  }

  var replayUrl = null;
  function replayKept(name, bytes, programName, score) {
    var stored = storeReplay(name, bytes, programName, score);
    state.replays.push({ name: name, program: programName, score: score, stored: stored });
    if (replayUrl) URL.revokeObjectURL(replayUrl);
    replayUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    document.getElementById('replay-score').textContent = String(score);
    var download = document.getElementById('replay-download');
    download.href = replayUrl;
    download.download = name;
    var page = programName === 'hemorune-wide' ? 'wide.html' : 'index.html';
    document.getElementById('replay-watch').href = page + '?' +
      (stored ? 'stored=' + encodeURIComponent(name) : 'replay=' + encodeURIComponent(replayUrl));
    document.getElementById('replay').hidden = false;
    submitReplay(name, bytes);
  }

  // The shared high-score table. A site that has one names its server in scores.json
  // ({"server": "/api"} on this origin, or an absolute address); without the file the page keeps
  // its scores here and asks for nothing more. After each game the replay goes to SERVER/games,
  // which re-runs it and enters what the re-run scores; the table is the server's sibling
  // scores/ (/api: /scores/). The local table is kept as before, whatever the server says.
  var unsentKey = 'hemorune/unsent';
  var unsentMost = 20;
  var submitTimeout = 60000;
  var submissionsSent = 0;

  var scoreServer = fetch('scores.json', { cache: 'no-cache' })
    .then(function (response) {
      if (!response.ok) return null;
      return response.json().then(function (config) {
        var named = config && typeof config.server === 'string' ? config.server : '';
        named = named.replace(/\/+$/, '');
        var base = named === '' ? null : new URL(named, location.href);
        if (!base || (base.protocol !== 'http:' && base.protocol !== 'https:')) {
          throw new Error('no http or https address in "server"');
        }
        state.scoreServer = base.href;
        return base;
      }).catch(function (e) {
        console.warn('scores.json names no score server (' + e.message + '): the scores stay here');
        return null;
      });
    })
    .catch(function () { return null; });

  function tableAddress(base) {
    return new URL('scores/', base.href).href;
  }

  // The games the server could not be reached for, or could not take then, sent again at the next
  // page with a server.
  function readUnsent() {
    try {
      var names = JSON.parse(window.localStorage.getItem(unsentKey) || '[]');
      return Array.isArray(names) ? names : [];
    } catch (e) {
      return [];
    }
  }

  function writeUnsent(names) {
    names = names.slice(-unsentMost);
    try {
      if (names.length === 0) window.localStorage.removeItem(unsentKey);
      else window.localStorage.setItem(unsentKey, JSON.stringify(names));
    } catch (e) {
      // A storage that keeps nothing has no replay to send again either.
    }
  }

  function markUnsent(name, unsent) {
    var names = readUnsent().filter(function (other) { return other !== name; });
    if (unsent) names.push(name);
    writeUnsent(names);
  }

  function showScoreLine(text, link) {
    var line = document.getElementById('scores');
    line.textContent = text;
    if (link) {
      var anchor = document.createElement('a');
      anchor.id = 'scores-table';
      anchor.href = link;
      anchor.textContent = 'See the table';
      line.append(' ', anchor);
    }
    line.hidden = false;
  }

  // What the server's answer means: { reached, entered, later, rank, id, score, error }. A proxy's
  // own answer for a server that is not there (502, 504), or none at all, is "not reached"; a
  // JSON error is the server's, in its words: for the game itself (4xx) final, for the moment
  // (408, 429, 5xx: a slow line, too many games, a full queue, its database) the game goes again
  // later.
  function answerOf(status, body, error) {
    var entered = error === null;
    return {
      reached: status !== null,
      entered: entered,
      later: status === null || status === 408 || status === 429 || status >= 500,
      rank: entered ? body.rank : null,
      id: entered ? body.id : null,
      score: entered ? body.score : null,
      error: error,
    };
  }

  function readAnswer(response) {
    return response.json().catch(function () { return null; }).then(function (body) {
      body = body || {};
      var status = response.status;
      if ((status === 200 || status === 201) && Number.isInteger(body.rank)) {
        return answerOf(status, body, null);
      }
      if (status === 502 || status === 504 || typeof body.error !== 'string') {
        return answerOf(null, body, 'HTTP ' + status);
      }
      return answerOf(status, body, body.error);
    });
  }

  function showAnswer(base, answer, earlier) {
    var what = earlier ? 'a game kept here' : 'this game';
    var words = answer.error === null ? '' : answer.error.replace(/[.\s]*$/, '');
    if (answer.entered) {
      var where = earlier
        ? 'A game kept here while the score server could not be reached is on its table now: rank '
        : 'On the score server\'s table at rank ';
      showScoreLine(where + answer.rank + ' with ' + answer.score + ' points.', tableAddress(base));
    } else if (!answer.later) {
      showScoreLine('The score server did not take ' + what + ': ' + words + '.');
    } else if (earlier) {
      // Said once, when it was played.
    } else if (answer.reached) {
      showScoreLine('The score server could not take this game now: ' + words +
        '; your game is kept here.');
    } else {
      showScoreLine('The score server could not be reached; your game is kept here.');
    }
  }

  // Sends one replay; resolves to the answer, which the line shows when no later game's was sent
  // since. EARLIER: a game kept while the server could not be reached.
  function sendReplay(base, name, bytes, earlier) {
    var number = ++submissionsSent;
    if (!earlier) showScoreLine('Sending the game to the score server...');
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, submitTimeout);
    return fetch(base.href + '/games', {
      method: 'POST',
      body: bytes,
      headers: { 'Content-Type': 'application/octet-stream' },
      signal: abort.signal,
    })
      .then(readAnswer, function () {
        return answerOf(null, {}, abort.signal.aborted ? 'no answer in time' : 'no connection');
      })
      .then(function (answer) {
        clearTimeout(timer);
        answer.name = name;
        state.submissions.push(answer);
        markUnsent(name, answer.later);
        if (number === submissionsSent) showAnswer(base, answer, earlier);
        return answer;
      });
  }

  function submitReplay(name, bytes) {
    scoreServer.then(function (base) {
      if (base) sendReplay(base, name, bytes, false);
    });
  }

  // At the start of a page that plays, the games kept while the server could not be reached go
  // again, one after another; those whose replay the site no longer keeps are forgotten.
  function submitUnsent() {
    if (watching) return;
    scoreServer.then(function (base) {
      if (!base) return;
      readUnsent().reduce(function (previous, name) {
        return previous.then(function () {
          var text = null;
          try {
            text = window.localStorage.getItem(replayKey(name));
          } catch (e) {
            // Unreadable now: it stays for a later page.
            return null;
          }
          if (text === null) {
            markUnsent(name, false);
            return null;
          }
          return sendReplay(base, name, fromBase64(text), true);
        });
      }, Promise.resolve());
    });
  }
  submitUnsent();

  // The replay to watch, as bytes, and the name to give it; null when none can be had.
  function replayToWatch() {
    var name = query.get('stored') || query.get('dropped');
    if (name !== null) {
      try {
        var store = query.has('stored') ? window.localStorage : window.sessionStorage;
        var text = store.getItem(query.has('stored') ? replayKey(name) : 'hemorune/dropped');
        return Promise.resolve(text === null ? null : { name: name, bytes: fromBase64(text) });
      } catch (e) {
        return Promise.resolve(null);
      }
    }
    var url;
    try {
      url = new URL(query.get('replay'), location.href);
    } catch (e) {
      return Promise.resolve(null);
    }
    // A replay of this site or of its score server only (or one this site's page holds).
    return scoreServer.then(function (server) {
      var allowed = url.origin === location.origin || url.protocol === 'blob:' ||
        (server !== null && url.origin === server.origin);
      if (!allowed) return null;
      return fetch(url.href)
        .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
        .then(function (buffer) {
          var base = url.pathname.slice(url.pathname.lastIndexOf('/') + 1) || 'replay';
          return buffer ? { name: decodeURIComponent(base), bytes: new Uint8Array(buffer) } : null;
        })
        .catch(function () { return null; });
    });
  }

  // A file dropped on the page is watched in its place (at the speed the page's ?speed= gives).
  document.addEventListener('dragover', function (event) { event.preventDefault(); });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    var file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      try {
        window.sessionStorage.setItem('hemorune/dropped', toBase64(new Uint8Array(buffer)));
      } catch (e) {
        showNotice('This browser cannot hold the dropped replay.');
        return;
      }
      var speed = query.get('speed');
      location.search = '?dropped=' + encodeURIComponent(file.name) +
        (speed ? '&speed=' + encodeURIComponent(speed) : '');
    });
  });

  var watchArguments = [];
  function loadReplay() {
    if (!watching) return;
    Module.addRunDependency('replay');
    replayToWatch().then(function (replay) {
      var name = replay ? replay.name.replace(/[^A-Za-z0-9._-]/g, '_') : 'missing.hemorune-replay';
      Module.FS.mkdirTree('/replays');
      if (replay) Module.FS.writeFile('/replays/' + name, replay.bytes);
      watchArguments = ['--replay', '/replays/' + name];
      var speed = query.get('speed');
      if (speed) watchArguments.push('--speed', speed);
      Module.removeRunDependency('replay');
    });
  }

  function showNotice(text) {
    var notice = document.getElementById('notice');
    notice.textContent = text;
    notice.hidden = false;
  }

  function showCanvas(width, height, fullScreen) {
    drawing = { width: width, height: height, fullScreen: fullScreen };
    if (fullScreen && document.fullscreenElement !== screen && screen.requestFullscreen) {
      // Browsers grant it only just after a key or click; Apply is chosen with one.
      screen.requestFullscreen().catch(function () {});
    } else if (!fullScreen && document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    }
    fitCanvas();
  }

  function startWhenReady() {
    if (runtimeReady && !mainStarted && !boxOpen && !state.ended) {
      mainStarted = true;
      state.mainStartedAt = performance.now();
      Module.callMain(watchArguments);
    }
  }

  // The run directory, packed into one download (web/pack.js: a text head of sizes and paths, then
  // the files' bytes), written into the program's working directory before it starts. The
  // download starts at once, beside the program's own. What the package lacks is missing for the
  // game, which then says what it says on the desktop.
  var data = fetch('hemorune.data')
    .then(function (response) { return response.ok ? response.arrayBuffer() : null; })
    .catch(function () { return null; });

  function unpack(buffer) {
    var bytes = new Uint8Array(buffer);
    var magic = 'HEMORUNE-DATA 1\n';
    var decoder = new TextDecoder();
    if (decoder.decode(bytes.subarray(0, magic.length)) !== magic) return [];
    var at = magic.length;
    var files = [];
    for (;;) {
      var end = bytes.indexOf(10, at);
      if (end < 0) return [];
      var line = decoder.decode(bytes.subarray(at, end));
      at = end + 1;
      if (line === '') break;
      var space = line.indexOf(' ');
      files.push({ name: line.slice(space + 1), size: Number(line.slice(0, space)) });
    }
    files.forEach(function (file) {
      file.bytes = at + file.size <= bytes.length ? bytes.subarray(at, at + file.size) : null;
      at += file.size;
    });
    return files;
  }

  function loadData() {
    Module.addRunDependency('data');
    data.then(function (buffer) {
      (buffer ? unpack(buffer) : []).forEach(function (file) {
        if (!file.bytes || !/^[^/.][^/]*(\/[^/.][^/]*)*$/.test(file.name)) return;
        var slash = file.name.lastIndexOf('/');
        if (slash > 0) Module.FS.mkdirTree('/' + file.name.slice(0, slash));
        Module.FS.writeFile('/' + file.name, file.bytes);
      });
      state.dataLoadedAt = performance.now();
      Module.removeRunDependency('data');
    });
  }

  // The page's address may set the program's environment: ?HEMORUNE_STARTUP_REPORT=/report.txt
  // writes the start-up report into the program's file system, as on the desktop.
  function setEnvironment() {
    new URLSearchParams(location.search).forEach(function (value, name) {
      if (/^HEMORUNE_[A-Z_]+$/.test(name)) Module.ENV[name] = value;
    });
  }

  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    preRun: [setEnvironment, loadData, loadReplay],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      runtimeReady = true;
      state.runtimeReadyAt = performance.now();
      startWhenReady();
    },
    page: {
      showBox: showBox,
      showCanvas: showCanvas,
      startWhenReady: startWhenReady,
      takeFocusLost: function () {
        var lost = focusLost;
        focusLost = false;
        return lost;
      },
      framePresented: function (sleepAsked, slept) {
        var now = performance.now();
        state.frames += 1;
        if (state.firstFrameAt === null) state.firstFrameAt = now;
        if (state.frameLog) state.frameLog.push([now, sleepAsked, slept / 1000]);
      },
      replayKept: replayKept,
      storageRefused: function () {
        showNotice('This browser does not keep the high scores: they last until the page is closed.');
      },
      storageUnreadable: function () {
        showNotice('The stored high scores cannot be read: new ones stay with this page and go in once they can be read again.');
      },
      ended: function (status) {
        state.ended = true;
        state.exitStatus = status;
        if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
        var ended = document.getElementById('ended');
        if (watching) ended.textContent = 'The replay has ended. Reload the page to watch it again.';
        ended.hidden = false;
      },
    },
  };

  var programScript = document.createElement('script');
  programScript.src = program + '.js';
  document.body.appendChild(programScript);

  // The GL context is made now, while the program and its data download: a browser's first one
  // can take a second to start. The program's own request gets this context back, as these are
  // the attributes it asks for; without WebGL 2 it finds none and says so as on the desktop.
  canvas.getContext('webgl2', { alpha: false, antialias: false, depth: true, stencil: false });
})();
