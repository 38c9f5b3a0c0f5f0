// Runs before the engine's own JavaScript. The page reads the canvas back (screenshots, the
// tests' pixel checks): WebGL keeps a drawn frame only with preserveDrawingBuffer.
(function() {
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function(type, attributes) {
    if (typeof type === 'string' && type.indexOf('webgl') === 0) {
      attributes = Object.assign({}, attributes || {}, {preserveDrawingBuffer: true});
    }
    return getContext.call(this, type, attributes);
  };
})();

// Emscripten's invoke_ wrappers (the calls a function that uses setjmp makes, and the C++ try
// blocks) note the stack pointer as they are entered, to put it back when a longjmp or an
// exception ends up in them. When Asyncify rewinds a suspended stack (every frame, sleep and
// collection) it enters each wrapper again, but the stack pointer is then the deepest one of
// the suspension: a longjmp caught there afterwards (any rescued exception) left the C stack
// that much deeper for good, and it crept down by a few hundred bytes each frame. So each
// wrapper's own pointer is kept while its stack is suspended (cmake/web-invoke-stack.cmake
// makes the wrappers call these), per suspended stack: the main one or a fiber's.
// (Kept on Module: the optimizer drops unused functions, and only the changed wrappers use them.)
var nbSuspendedInvokes = new Map();
Module['nbInvokeEnter'] = function() {
  if (Asyncify.state === Asyncify.State.Rewinding) {
    var kept = nbSuspendedInvokes.get(Asyncify.currData);
    if (kept && kept.length) return kept.pop();
  }
  return stackSave();
};
Module['nbInvokeLeave'] = function(sp) {
  if (Asyncify.state !== Asyncify.State.Unwinding) return;
  var kept = nbSuspendedInvokes.get(Asyncify.currData);
  if (!kept) nbSuspendedInvokes.set(Asyncify.currData, kept = []);
  kept.push(sp);
};
