// The engine's JavaScript side in the browser (linked with --js-library).
mergeInto(LibraryManager.library, {
  // NB.swap_buffers: the frame is the browser's once the script yields to it; the script goes
  // on at the next animation frame. Listed in ASYNCIFY_IMPORTS.
  nb_web_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() { wakeUp(); });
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
