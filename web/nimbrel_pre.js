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
