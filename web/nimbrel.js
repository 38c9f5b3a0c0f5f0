// The engine's JavaScript side in the browser (linked with --js-library).
mergeInto(LibraryManager.library, {
  // Emscripten's SDL tells keypad keys from the others only while Num Lock is on, by their
  // character: with it off, keypad 0 is Insert. The engine gets the keypad's own scan codes
  // (| 1024, as emscripten reports keys without a character), which src/base/web_keys.cpp
  // turns into SDL 1.2's keypad numbers, as SDL 1.2 reports them whatever Num Lock says.
  $NimbrelKeys__deps: ['$SDL'],
  $NimbrelKeys: {
    keypad: {
      Numpad0: 98, Numpad1: 89, Numpad2: 90, Numpad3: 91, Numpad4: 92, Numpad5: 93, Numpad6: 94,
      Numpad7: 95, Numpad8: 96, Numpad9: 97, NumpadDecimal: 99, NumpadDivide: 84,
      NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, NumpadEqual: 103
    },
    install: function() {
      var lookup = SDL.lookupKeyCodeForEvent;
      SDL.lookupKeyCodeForEvent = function(event) {
        var scan = event.location === 3 ? NimbrelKeys.keypad[event.code] : undefined;
        return scan !== undefined ? (scan | 1024) : lookup(event);
      };
    }
  },

  // Every suspension keeps the runtime alive until its stack is resumed (Asyncify pushes the
  // keep-alive count when a stack has been unwound, pops it when one is rewound): the runtime
  // ends, and the page learns of the end (onExit), only at a count of 0. Switching to a fiber
  // for the first time starts its stack instead of rewinding one, and emscripten pops nothing
  // there: each fiber the game ever started (an Enumerator#next is one) kept the runtime alive
  // for good, and exit, however the game ended, never reached the page. Its first start pops
  // what the switch pushed, as a resumption does.
  $NimbrelFibers__deps: ['$Fibers', '$runtimeKeepalivePop'],
  $NimbrelFibers__postset: 'NimbrelFibers.install();',
  $NimbrelFibers: {
    install: function() {
      var finishContextSwitch = Fibers.finishContextSwitch;
      Fibers.finishContextSwitch = function(newFiber) {
        if ({{{ makeGetValue('newFiber', C_STRUCTS.emscripten_fiber_s.entry, 'i32') }}} !== 0) runtimeKeepalivePop();
        return finishContextSwitch(newFiber);
      };
    }
  },

  // NB.swap_buffers: the frame is the browser's once the script yields to it; the script goes
  // on at the next animation frame. Listed in ASYNCIFY_IMPORTS. A game that ends during that
  // frame ends in exit, which reports the end (onExit) and then throws ExitStatus to leave
  // every caller: nothing is left to leave here, and a player's console would show it as an
  // uncaught error. Any other error is a fault and goes on to the page.
  nb_web_wait_frame__deps: ['$NimbrelKeys', '$NimbrelOpenAL', '$NimbrelFibers'],
  nb_web_wait_frame__postset: 'addOnInit(function() { NimbrelKeys.install(); });',
  nb_web_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() {
        try {
          wakeUp();
        } catch (error) {
          if (!(error instanceof ExitStatus)) throw error;
        }
      });
    });
  },

  // The music refill's timers (src/base/platform_web.cpp).
  nb_web_set_timeout: function(milliseconds, timer) {
    return setTimeout(function() { Module['_nb_web_fire_timer'](timer); }, milliseconds);
  },
  nb_web_clear_timeout: function(id) {
    clearTimeout(id);
  },

  // The error report a guard caught, for the page to show instead of a blank canvas.
  nb_web_report_error: function(className, message, backtrace) {
    var report = {
      className: UTF8ToString(className),
      message: UTF8ToString(message),
      backtrace: UTF8ToString(backtrace).split('\n').filter(function(line) { return line; })
    };
    if (Module['onGameError']) Module['onGameError'](report);
  },
});

// Emscripten's OpenAL throws JavaScript errors where OpenAL reports an error (an AL call with no
// current context, some odd arguments): uncaught, they would end the page. Each AL and ALC
// function the engine calls is wrapped once, before the engine starts: a thrown error becomes
// the function's error state (AL_INVALID_OPERATION, ALC_INVALID_VALUE) and a zero result, and is
// written to standard error once per function when a context is current (with none, OpenAL does
// nothing, silently). Devices and contexts are checked before they get here
// (src/openal/browser/alc_browser.cpp).
(function() {
  var al = ['alEnable', 'alDisable', 'alIsEnabled', 'alGetString', 'alGetBoolean', 'alGetInteger',
    'alGetDouble', 'alGetError', 'alListenerf', 'alListeneri', 'alListener3f', 'alListenerfv',
    'alGetListeneri', 'alGetListenerf', 'alGetListener3f', 'alGenSources', 'alDeleteSources',
    'alIsSource', 'alSourcei', 'alSourcef', 'alSource3f', 'alSourcefv', 'alGetSourcei',
    'alGetSourcef', 'alSourcePlay', 'alSourcePause', 'alSourceRewind', 'alSourceStop',
    'alGenBuffers', 'alDeleteBuffers', 'alIsBuffer', 'alBufferData', 'alGetBufferi',
    'alGetBufferf', 'alSourceQueueBuffers', 'alSourceUnqueueBuffers', 'alDopplerFactor',
    'alDopplerVelocity', 'alDistanceModel'];
  var alc = ['alcCreateContext', 'alcMakeContextCurrent', 'alcProcessContext',
    'alcSuspendContext', 'alcDestroyContext', 'alcGetError', 'alcGetCurrentContext',
    'alcOpenDevice', 'alcCloseDevice', 'alcGetContextsDevice', 'alcGetString', 'alcGetIntegerv'];
  var wraps = al.map(function(name) { return '_' + name + ' = NimbrelOpenAL.guard("' + name + '", _' + name + ', false);'; })
    .concat(alc.map(function(name) { return '_' + name + ' = NimbrelOpenAL.guard("' + name + '", _' + name + ', true);'; }));
  mergeInto(LibraryManager.library, {
    $NimbrelOpenAL__deps: ['$AL'].concat(al, alc),
    $NimbrelOpenAL__postset: wraps.join('\n'),
    $NimbrelOpenAL: {
      reported: {},
      guard: function(name, call, isAlc) {
        return function() {
          try {
            return call.apply(null, arguments);
          } catch (error) {
            if (isAlc) {
              AL.alcErr = 0xA004;  // ALC_INVALID_VALUE
            } else if (AL.currentCtx) {
              AL.currentCtx.err = 0xA004;  // AL_INVALID_OPERATION
            }
            if ((isAlc || AL.currentCtx) && !NimbrelOpenAL.reported[name]) {
              NimbrelOpenAL.reported[name] = true;
              err(name + ': the browser\'s OpenAL failed (' + error + '): reported as its error');
            }
            return 0;
          }
        };
      }
    }
  });
})();
