// The page under the browser build, as the program sees it (browser_host.h): a JavaScript library
// linked into hemorune.js. It keeps the game's clock, its waits (the program's loops block, and
// Asyncify hands the page its turn at each wait), the storage of "hiscore.txt" and the audio
// contexts; what the player sees (the canvas, boxes, notices) it asks of the page (web/page.js)
// through Module.page.

mergeInto(LibraryManager.library, {
  $Host__postset: 'Host.start();',
  $Host__deps: ['$AL'],
  $Host: {
    // The clock stands still while the tab is hidden: pausedTotal is the hidden time so far.
    pausedTotal: 0,
    hiddenSince: null,
    audioUnlocked: false,
    ended: false,
    // Waits that end when the tab is shown again.
    waitingForShow: [],
    // Values of the stored files whose write the page's storage refused: they last for the page.
    sessionFiles: {},
    storageNoticeShown: false,
    unreadableNoticeShown: false,
    // A channel whose messages are tasks the browser does not hold back, unlike nested timers
    // (4 ms at least): the last milliseconds of a wait, and the yield of a frame with none.
    channel: null,
    channelCallbacks: [],

    start: function() {
      if (typeof document === 'undefined') return;
      Host.channel = new MessageChannel();
      Host.channel.port1.onmessage = function() {
        var callback = Host.channelCallbacks.shift();
        if (callback) callback();
      };
      if (document.hidden) Host.hiddenSince = performance.now();
      document.addEventListener('visibilitychange', function() {
        if (document.hidden) {
          if (Host.hiddenSince === null) Host.hiddenSince = performance.now();
          Host.suspendAudio();
        } else {
          if (Host.hiddenSince !== null) {
            Host.pausedTotal += performance.now() - Host.hiddenSince;
            Host.hiddenSince = null;
          }
          Host.resumeAudio();
          var waiting = Host.waitingForShow;
          Host.waitingForShow = [];
          waiting.forEach(function(callback) { callback(); });
        }
      });
      // The player's first key or click starts the sound; the key still reaches the game.
      var unlock = function() {
        if (Host.audioUnlocked) return;
        Host.audioUnlocked = true;
        Host.resumeAudio();
      };
      window.addEventListener('keydown', unlock, true);
      window.addEventListener('mousedown', unlock, true);
      window.addEventListener('touchstart', unlock, true);
    },

    now: function() {
      var now = Host.hiddenSince !== null ? Host.hiddenSince : performance.now();
      return now - Host.pausedTotal;
    },

    soon: function(callback) {
      Host.channelCallbacks.push(callback);
      Host.channel.port2.postMessage(0);
    },

    // Calls done once the game's clock has reached the deadline and the tab is shown; at least
    // one task of the page's runs in between. A timer takes the wait to its last millisecond or
    // so (it fires a little late, never early), the channel's tasks the rest. The timers are
    // always set from a channel's task, so the browser never holds them back as nested ones.
    waitUntil: function(deadline, done) {
      var step = function() {
        if (Host.hiddenSince !== null) {
          Host.waitingForShow.push(step);
          return;
        }
        var left = deadline - Host.now();
        if (left <= 0) {
          done();
        } else if (left > 1.5) {
          setTimeout(function() { Host.soon(step); }, left - 1.5);
        } else {
          Host.soon(step);
        }
      };
      Host.soon(step);
    },

    contexts: function() {
      var contexts = [];
      for (var id in AL.contexts) {
        if (AL.contexts[id] && AL.contexts[id].audioCtx) contexts.push(AL.contexts[id].audioCtx);
      }
      return contexts;
    },

    // A context closed by the game's end before its suspension or resumption is done rejects
    // that promise: nothing is left to do then.
    suspendAudio: function() {
      Host.contexts().forEach(function(context) {
        if (context.state === 'running') context.suspend().catch(function() {});
      });
    },

    resumeAudio: function() {
      if (!Host.audioUnlocked || Host.ended || Host.hiddenSince !== null) return;
      Host.contexts().forEach(function(context) {
        if (context.state === 'suspended') context.resume().catch(function() {});
      });
    },

    silenceAudio: function() {
      for (var id in AL.contexts) {
        var context = AL.contexts[id];
        if (!context) continue;
        for (var sourceId in context.sources) {
          var source = context.sources[sourceId];
          if (source && source.audioQueue) {
            source.audioQueue.forEach(function(node) {
              try { node.stop(); } catch (e) {}
            });
            source.audioQueue = [];
          }
        }
        if (context.interval) {
          clearInterval(context.interval);
          context.interval = null;
        }
        if (context.audioCtx && context.audioCtx.state !== 'closed') {
          context.audioCtx.close().catch(function() {});
        }
      }
    },

    // { value: the stored string, or null when nothing is stored }, or null when the storage
    // cannot be read: not the same as nothing stored, which a game would replace by its one line.
    storageRead: function(key) {
      if (Object.prototype.hasOwnProperty.call(Host.sessionFiles, key)) {
        return { value: Host.sessionFiles[key] };
      }
      // The verifier under node has no page and no storage: nothing is stored there.
      if (typeof window === 'undefined') return { value: null };
      try {
        return { value: window.localStorage.getItem(key) };
      } catch (e) {
        Host.storageUnreadable();
        return null;
      }
    },

    storageUnreadable: function() {
      if (Host.unreadableNoticeShown) return;
      Host.unreadableNoticeShown = true;
      Module.page.storageUnreadable();
    },

    storageWrite: function(key, value) {
      try {
        window.localStorage.setItem(key, value);
        delete Host.sessionFiles[key];
        return true;
      } catch (e) {
        Host.sessionFiles[key] = value;
        if (!Host.storageNoticeShown) {
          Host.storageNoticeShown = true;
          Module.page.storageRefused();
        }
        return false;
      }
    },
  },

  pageClock__deps: ['$Host'],
  pageClock: function() {
    return Math.floor(Host.now()) >>> 0;
  },

  waitOnPage__deps: ['$Host', '$Asyncify'],
  waitOnPage: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      var started = performance.now();
      // The game's clock counts whole milliseconds: the wait ends that many after the last one
      // the game saw begin, so that its 16 ms frames are 16 ms apart, not 16 and a fraction.
      Host.waitUntil(Math.floor(Host.now()) + milliseconds, function() {
        wakeUp(Math.round((performance.now() - started) * 1000) >>> 0);
      });
    });
  },

  showPageBox__deps: ['$Host', '$Asyncify'],
  showPageBox: function(text, caption, icon) {
    var textString = UTF8ToString(text);
    var captionString = UTF8ToString(caption);
    return Asyncify.handleSleep(function(wakeUp) {
      Module.page.showBox(captionString, textString, icon, function() {
        wakeUp(0);
        // A box shown before the entry point (a picture of the static initialisation) held the
        // start of the game back until it was dismissed.
        Module.page.startWhenReady();
      });
    });
  },

  showCanvas: function(width, height, fullScreen) {
    Module.page.showCanvas(width, height, !!fullScreen);
  },

  canvasFocusLost: function() {
    return Module.page.takeFocusLost() ? 1 : 0;
  },

  notePresentedFrame: function(sleepAskedMilliseconds, sleptMicros) {
    Module.page.framePresented(sleepAskedMilliseconds >>> 0, sleptMicros >>> 0);
  },

  endPage__deps: ['$Host'],
  endPage: function(status) {
    if (Host.ended) return;
    Host.ended = true;
    Host.silenceAudio();
    Module.page.ended(status);
  },

  haltOnPage__deps: ['$Asyncify'],
  haltOnPage: function() {
    return Asyncify.handleSleep(function() {});
  },

  readPageStorage__deps: ['$Host', 'malloc'],
  readPageStorage: function(key, dataPointer, sizePointer) {
    var stored = Host.storageRead(UTF8ToString(key));
    if (stored === null) return 0;
    var value = stored.value;
    var pointer = 0;
    if (value !== null) {
      // The stored value holds the file's bytes one character each. Addresses and sizes come
      // and go as signed 32-bit numbers: read unsigned, as a memory past 2 GiB needs.
      pointer = _malloc(value.length + 1) >>> 0;
      if (!pointer) {
        Host.storageUnreadable();
        return 0;
      }
      for (var i = 0; i < value.length; ++i) HEAPU8[pointer + i] = value.charCodeAt(i) & 255;
    }
    HEAPU32[(dataPointer >>> 0) >>> 2] = pointer;
    HEAPU32[(sizePointer >>> 0) >>> 2] = value === null ? 0 : value.length;
    return 1;
  },

  writePageStorage__deps: ['$Host'],
  writePageStorage: function(key, data, size) {
    data >>>= 0;
    size >>>= 0;
    var value = '';
    for (var i = 0; i < size; i += 8192) {
      value += String.fromCharCode.apply(null, HEAPU8.subarray(data + i, data + Math.min(size, i + 8192)));
    }
    return Host.storageWrite(UTF8ToString(key), value) ? 1 : 0;
  },

  // A game's replay: the page keeps it in the site's storage and offers it below the canvas.
  keepPageReplay: function(name, data, size, program, score) {
    var bytes = new Uint8Array(HEAPU8.subarray(data, data + size));
    Module.page.replayKept(UTF8ToString(name), bytes, UTF8ToString(program), score);
  },

  holdPageAudio__deps: ['$Host'],
  holdPageAudio: function() {
    if (!Host.audioUnlocked || Host.hiddenSince !== null) Host.suspendAudio();
  },

  silencePageAudio__deps: ['$Host'],
  silencePageAudio: function() {
    Host.silenceAudio();
  },

  // Emscripten's OpenAL would resume its context at the first key by itself, and leave that
  // promise to fail unseen when the game ends at once; the host starts the sound instead.
  $autoResumeAudioContext: function(context, elements) {},

  // The fixed-function hints (the game's perspective correction) mean nothing to WebGL, which
  // reports them as errors; only WebGL's own two reach it.
  glHint: function(target, mode) {
    if (target === 0x8192 /* GL_GENERATE_MIPMAP_HINT */ ||
        target === 0x8B8B /* GL_FRAGMENT_SHADER_DERIVATIVE_HINT */) {
      GLctx.hint(target, mode);
    }
  },

  // Smooth shading, the game's choice, is the only kind the emulation draws.
  glShadeModel: function(mode) {},
});
