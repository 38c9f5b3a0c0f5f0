// A small driver for Debian's Chromium over its DevTools protocol, on the pipe Chromium opens
// with --remote-debugging-pipe (file descriptors 3 and 4): nothing to install but Chromium and
// Node.js, any version Debian ships. It does what the browser tests need: pages with their own
// viewport, init scripts, navigation, evaluation, waits for a condition, real key and mouse
// input, screenshots, and the page's requests, console lines and uncaught errors.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// US keyboard: a DOM code gives its key (unshifted, shifted), the Windows key code Chromium
// reports as keyCode, and its location (1 left, 2 right, 3 keypad).
const KEYS = (() => {
  const keys = {};
  const add = (code, key, keyCode, extra = {}) => { keys[code] = { code, key, keyCode, location: 0, ...extra }; };
  for (let i = 0; i < 26; i++) {
    const letter = String.fromCharCode(97 + i);
    add(`Key${letter.toUpperCase()}`, letter, 65 + i, { shiftKey: letter.toUpperCase(), text: true });
  }
  const shiftedDigits = ')!@#$%^&*(';
  for (let i = 0; i < 10; i++) add(`Digit${i}`, String(i), 48 + i, { shiftKey: shiftedDigits[i], text: true });
  const printable = [
    ['Space', ' ', 32, ' '], ['Semicolon', ';', 186, ':'], ['Equal', '=', 187, '+'], ['Comma', ',', 188, '<'],
    ['Minus', '-', 189, '_'], ['Period', '.', 190, '>'], ['Slash', '/', 191, '?'], ['Backquote', '`', 192, '~'],
    ['BracketLeft', '[', 219, '{'], ['Backslash', '\\', 220, '|'], ['BracketRight', ']', 221, '}'],
    ['Quote', "'", 222, '"']
  ];
  for (const [code, key, keyCode, shiftKey] of printable) add(code, key, keyCode, { shiftKey, text: true });
  add('Enter', 'Enter', 13, { text: '\r' });
  add('Tab', 'Tab', 9, { text: '\t' });
  add('Backspace', 'Backspace', 8);
  add('Escape', 'Escape', 27);
  add('Delete', 'Delete', 46);
  const named = [['ArrowLeft', 37], ['ArrowUp', 38], ['ArrowRight', 39], ['ArrowDown', 40], ['Insert', 45],
                 ['Home', 36], ['End', 35], ['PageUp', 33], ['PageDown', 34], ['CapsLock', 20],
                 ['NumLock', 144], ['ScrollLock', 145], ['Pause', 19], ['ContextMenu', 93]];
  for (const [code, keyCode] of named) add(code, code, keyCode);
  for (let i = 1; i <= 24; i++) add(`F${i}`, `F${i}`, 111 + i);
  const modifiers = [['Shift', 16, 8], ['Control', 17, 2], ['Alt', 18, 1], ['Meta', 91, 4]];
  for (const [name, keyCode, bit] of modifiers) {
    add(`${name}Left`, name, keyCode, { location: 1, modifier: bit });
    add(`${name}Right`, name, name === 'Meta' ? 92 : keyCode, { location: 2, modifier: bit });
  }
  // The keypad as with Num Lock on: digits and operators, told apart by their location.
  for (let i = 0; i < 10; i++) add(`Numpad${i}`, String(i), 96 + i, { location: 3, text: true });
  const keypad = [['NumpadDecimal', '.', 110], ['NumpadDivide', '/', 111], ['NumpadMultiply', '*', 106],
                  ['NumpadSubtract', '-', 109], ['NumpadAdd', '+', 107], ['NumpadEqual', '=', 187]];
  for (const [code, key, keyCode] of keypad) add(code, key, keyCode, { location: 3, text: true });
  add('NumpadEnter', 'Enter', 13, { location: 3, text: '\r' });
  return keys;
})();

class Connection {
  constructor(input, output) {
    this.input = input;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Map();
    this.closed = null;
    let buffered = '';
    output.setEncoding('utf8');
    output.on('data', chunk => {
      buffered += chunk;
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        this.dispatch(message);
      }
    });
    output.on('close', () => this.fail(new Error('Chromium closed its DevTools pipe')));
    // A pipe that breaks when Chromium ends fails the calls still waiting, nothing more.
    output.on('error', error => this.fail(error));
    input.on('error', error => this.fail(error));
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    const key = `${message.sessionId || ''} ${message.method}`;
    for (const listener of this.listeners.get(key) || []) listener(message.params);
  }

  fail(error) {
    this.closed = error;
    for (const call of this.pending.values()) call.reject(error);
    this.pending.clear();
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(this.closed);
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.input.write(JSON.stringify(message) + '\0');
    });
  }

  on(sessionId, method, listener) {
    const key = `${sessionId || ''} ${method}`;
    if (!this.listeners.has(key)) this.listeners.set(key, []);
    this.listeners.get(key).push(listener);
  }
}

function sleep(milliseconds) {
  return new Promise(resolve => setTimeout(resolve, milliseconds));
}

// Source text that calls +fn+ (a function or its source) with +arg+ as JSON.
function callText(fn, arg) {
  return `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})`;
}

class Keyboard {
  constructor(page) {
    this.page = page;
    this.modifiers = 0;
  }

  describe(code) {
    const key = KEYS[code];
    if (!key) throw new Error(`unknown key ${code}`);
    return key;
  }

  async down(code) {
    const key = this.describe(code);
    if (key.modifier) this.modifiers |= key.modifier;
    const shifted = (this.modifiers & 8) && key.shiftKey;
    const name = shifted ? key.shiftKey : key.key;
    // Text goes with a key only as typing makes it: not with Control, Alt or Meta held.
    let text = key.text === true ? name : key.text || '';
    if (this.modifiers & 7) text = '';
    await this.page.send('Input.dispatchKeyEvent', {
      type: text ? 'keyDown' : 'rawKeyDown', modifiers: this.modifiers, key: name, code,
      windowsVirtualKeyCode: key.keyCode, nativeVirtualKeyCode: key.keyCode, location: key.location,
      isKeypad: key.location === 3, text, unmodifiedText: text ? (key.text === true ? key.key : text) : ''
    });
  }

  async up(code) {
    const key = this.describe(code);
    if (key.modifier) this.modifiers &= ~key.modifier;
    const shifted = (this.modifiers & 8) && key.shiftKey;
    await this.page.send('Input.dispatchKeyEvent', {
      type: 'keyUp', modifiers: this.modifiers, key: shifted ? key.shiftKey : key.key, code,
      windowsVirtualKeyCode: key.keyCode, nativeVirtualKeyCode: key.keyCode, location: key.location,
      isKeypad: key.location === 3
    });
  }

  async press(code) {
    await this.down(code);
    await this.up(code);
  }
}

const BUTTONS = { left: 1, right: 2, middle: 4 };

class Mouse {
  constructor(page) {
    this.page = page;
    this.x = 0;
    this.y = 0;
    this.buttons = 0;
  }

  event(type, button, clickCount = 0) {
    return this.page.send('Input.dispatchMouseEvent', {
      type, x: this.x, y: this.y, button, buttons: this.buttons, clickCount,
      modifiers: this.page.keyboard.modifiers
    });
  }

  async move(x, y) {
    this.x = x;
    this.y = y;
    const pressed = Object.keys(BUTTONS).find(name => this.buttons & BUTTONS[name]);
    await this.event('mouseMoved', pressed || 'none');
  }

  async down({ button = 'left' } = {}) {
    this.buttons |= BUTTONS[button];
    await this.event('mousePressed', button, 1);
  }

  async up({ button = 'left' } = {}) {
    this.buttons &= ~BUTTONS[button];
    await this.event('mouseReleased', button, 1);
  }
}

class Page {
  constructor(browser, targetId, contextId, sessionId) {
    this.browser = browser;
    this.connection = browser.connection;
    this.targetId = targetId;
    this.contextId = contextId;
    this.sessionId = sessionId;
    this.timeout = 30000;
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
    this.handlers = { request: [], pageerror: [], console: [] };
    this.connection.on(sessionId, 'Network.requestWillBeSent', params => {
      // The tab's icon is the browser's request, not the page's.
      if (params.type === 'Other' && /\/favicon\.ico$/.test(params.request.url)) return;
      for (const handler of this.handlers.request) handler({ url: () => params.request.url });
    });
    this.connection.on(sessionId, 'Runtime.exceptionThrown', params => {
      const details = params.exceptionDetails;
      const description = (details.exception && details.exception.description) || details.text;
      // The message alone, as an Error's message: its first line, without the class name.
      const message = String(description).split('\n')[0].replace(/^[A-Za-z]*Error: /, '');
      for (const handler of this.handlers.pageerror) handler({ message });
    });
    this.connection.on(sessionId, 'Runtime.consoleAPICalled', params => {
      const text = params.args.map(arg => (arg.value !== undefined ? String(arg.value) : arg.description || '')).join(' ');
      for (const handler of this.handlers.console) handler({ type: () => params.type, text: () => text });
    });
  }

  // Every call is bounded by the page's timeout: a renderer kept busy (a page drawing for
  // minutes) answers nothing, and the driver must still end and say so.
  send(method, params) {
    let timer;
    const expired = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${method}: no answer within ${this.timeout} ms`)), this.timeout);
    });
    return Promise.race([this.connection.send(method, params, this.sessionId), expired]).finally(() => clearTimeout(timer));
  }

  on(event, handler) {
    this.handlers[event].push(handler);
  }

  setDefaultTimeout(milliseconds) {
    this.timeout = milliseconds;
  }

  async addInitScript(fn, arg) {
    await this.send('Page.addScriptToEvaluateOnNewDocument', { source: callText(fn, arg) });
  }

  // Navigates to +url+ and waits for its load event.
  async goto(url) {
    const navigation = await this.send('Page.navigate', { url });
    if (navigation.errorText) throw new Error(`${url}: ${navigation.errorText}`);
    await this.waitForFunction(wanted => location.href === wanted && document.readyState === 'complete', url);
  }

  // The value of +expression+ (a function is called with +arg+), promises awaited.
  async evaluate(expression, arg) {
    const source = typeof expression === 'function' ? callText(expression, arg) : expression;
    const reply = await this.send('Runtime.evaluate', { expression: source, returnByValue: true, awaitPromise: true });
    if (reply.exceptionDetails) {
      const details = reply.exceptionDetails;
      throw new Error(`evaluate: ${(details.exception && details.exception.description) || details.text}`);
    }
    return reply.result.value;
  }

  // Polls +fn+(+arg+) until it is truthy; its last value.
  async waitForFunction(fn, arg) {
    const deadline = Date.now() + this.timeout;
    for (;;) {
      const value = await this.evaluate(callText(fn, arg));
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out after ${this.timeout} ms waiting for ${fn}`);
      await sleep(20);
    }
  }

  // A click at the middle of the element +selector+ names, once it is shown.
  async click(selector) {
    const box = await this.waitForFunction(wanted => {
      const element = document.querySelector(wanted);
      if (!element || element.hidden) return null;
      element.scrollIntoView({ block: 'center', inline: 'center' });
      const r = element.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || getComputedStyle(element).visibility === 'hidden') return null;
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, selector);
    await this.mouse.move(box.x, box.y);
    await this.mouse.down();
    await this.mouse.up();
  }

  async screenshot({ path: file }) {
    const shot = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(shot.data, 'base64'));
  }

  async close() {
    await this.connection.send('Target.closeTarget', { targetId: this.targetId }).catch(() => {});
    await this.connection.send('Target.disposeBrowserContext', { browserContextId: this.contextId }).catch(() => {});
  }
}

class Browser {
  constructor(child, connection, profile) {
    this.child = child;
    this.connection = connection;
    this.profile = profile;
    this.exited = new Promise(resolve => child.once('exit', resolve));
  }

  // A page of its own (cookies, storage) with a viewport of +width+ × +height+ CSS pixels.
  async newPage({ viewport = { width: 800, height: 600 } } = {}) {
    const { browserContextId } = await this.connection.send('Target.createBrowserContext');
    const { targetId } = await this.connection.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.connection.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, browserContextId, sessionId);
    await Promise.all([page.send('Page.enable'), page.send('Runtime.enable'), page.send('Network.enable')]);
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width: viewport.width, height: viewport.height, deviceScaleFactor: 1, mobile: false });
    return page;
  }

  async close() {
    await Promise.race([this.connection.send('Browser.close').catch(() => {}), sleep(5000)]);
    await Promise.race([this.exited, sleep(5000)]);
    this.child.kill('SIGKILL');
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Starts Chromium headless with +args+ added; the executable is +executablePath+.
async function launch({ executablePath = 'chromium', args = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-chromium-'));
  const all = ['--headless', '--remote-debugging-pipe', `--user-data-dir=${profile}`, '--no-first-run',
               '--no-default-browser-check', '--hide-scrollbars', '--mute-audio',
               // Chromium's sandbox refuses to start as root, which the tests may run as.
               '--no-sandbox',
               // Pages in the background would otherwise have their timers and frames slowed.
               '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
               '--disable-backgrounding-occluded-windows', ...args, 'about:blank'];
  // Chromium keeps crash reports, caches and its sound server's files under the home folder and
  // in /tmp whatever its profile is: here they go into the profile, which goes with the browser.
  const runtime = path.join(profile, 'runtime');
  fs.mkdirSync(runtime, { mode: 0o700 });
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(profile, 'config'), XDG_CACHE_HOME: path.join(profile, 'cache'),
                XDG_RUNTIME_DIR: runtime };
  const child = spawn(executablePath, all, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', chunk => { log = (log + chunk).slice(-4000); });
  const started = new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', code => reject(new Error(`Chromium ended (${code}) before it answered:\n${log}`)));
  });
  const connection = new Connection(child.stdio[3], child.stdio[4]);
  const browser = new Browser(child, connection, profile);
  await Promise.race([connection.send('Browser.getVersion'), started]);
  return browser;
}

module.exports = { launch, KEYS };
