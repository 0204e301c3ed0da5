'use strict';
// WebKitGTK for the web tests: its MiniBrowser driven by WebKitWebDriver over plain W3C
// WebDriver, on a virtual display of its own (Xvfb), behind the few calls of a puppeteer
// browser and page that the tests make. What WebDriver cannot do is done nearest to it:
// scripts meant for a new document run once the page has loaded, and the page's uncaught
// errors are collected by a listener put in then.
const {spawn} = require('node:child_process');
const net = require('node:net');

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const POLL_MS = 100;
const KEYS = {Escape: '\uE00C', Enter: '\uE007'};
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';  // the W3C name of an element reference

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb on the first free display; resolves to the display's name.
function startDisplay() {
  const display = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1366x900x24', '-nolisten',
                                 'tcp'], {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  return new Promise((resolve, reject) => {
    display.stdio[3].on('data', (data) => resolve({display, name: `:${String(data).trim()}`}));
    display.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
}

// A call of the WebDriver session; its value, or an error with WebDriver's message.
async function command(base, method, route, body) {
  const response = await fetch(`${base}${route}`, {
    method, headers: {'content-type': 'application/json'},
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const {value} = await response.json();
  if (value && value.error) throw new Error(`WebDriver ${route}: ${value.error}: ${value.message}`);
  return value;
}

// Runs `fn(...args)` (a function or its source) in the current frame; async functions are
// awaited.
function scriptOf(fn, args) {
  return {
    script: `const done = arguments[arguments.length - 1];
             Promise.resolve().then(() => (${fn}).apply(null, ${JSON.stringify(args)}))
               .then((value) => done({value}), (error) => done({error: String(error)}));`,
    args: [],
  };
}

// The calls of a puppeteer page or frame, in the frame that `enter` switches to.
class Frame {
  constructor(session, enter) {
    this.session = session;
    this.enter = enter;
    this.keyboard = {press: (key) => this.press(key)};
  }

  async call(method, route, body) {
    await this.enter();
    return this.session.call(method, route, body);
  }

  async evaluate(fn, ...args) {
    const result = await this.call('POST', '/execute/async', scriptOf(fn, args));
    if (result.error) throw new Error(result.error);
    return result.value;
  }

  async waitForFunction(fn, {timeout = 30000, polling = POLL_MS} = {}, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) {
        const status = await this.evaluate(() => document.getElementById('status')?.textContent);
        throw new Error(`Waiting failed: ${timeout}ms exceeded (the status line: ${status})`);
      }
      await sleep(typeof polling === 'number' ? polling : POLL_MS);
    }
  }

  waitForSelector(selector, {timeout} = {}) {
    return this.waitForFunction((s) => document.querySelector(s) !== null, {timeout}, selector);
  }

  $eval(selector, fn) {
    return this.evaluate(`(s) => (${fn})(document.querySelector(s))`, selector);
  }

  title() {
    return this.evaluate(() => document.title);
  }

  async element(selector) {
    const found = await this.call('POST', '/element', {using: 'css selector', value: selector});
    return found[ELEMENT];
  }

  async click(selector) {
    const id = await this.element(selector);
    await this.session.call('POST', `/element/${id}/click`, {});
  }

  // Types TEXT into the element that SELECTOR finds, key by key, after what it holds; a line
  // break is the Enter key, as puppeteer types it.
  async type(selector, text) {
    const id = await this.element(selector);
    await this.session.call('POST', `/element/${id}/value`, {text: text.replaceAll('\n', KEYS.Enter)});
  }

  // The element that SELECTOR finds, for a file to be chosen in it (an <input type="file">).
  async $(selector) {
    const id = await this.element(selector);
    return {uploadFile: (file) => this.session.call('POST', `/element/${id}/value`, {text: file})};
  }

  press(key) {
    const value = KEYS[key] || key;
    return this.call('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions: [
      {type: 'keyDown', value}, {type: 'keyUp', value}]}]});
  }
}

class Page extends Frame {
  constructor(session) {
    super(session, () => session.call('POST', '/frame', {id: null}));
    this.newDocumentScripts = [];
  }

  on() {}  // the page's errors are read from the page itself (pageErrors)

  // The window's size (the page's viewport with the browser's own bars).
  setViewport({width, height}) {
    return this.call('POST', '/window/rect', {width, height});
  }

  evaluateOnNewDocument(fn, ...args) {
    this.newDocumentScripts.push([fn, args]);
  }

  async goto(address) {
    await this.call('POST', '/url', {url: address});
    await this.loaded();
  }

  async reload() {
    await this.call('POST', '/refresh', {});
    await this.loaded();
  }

  // What the tests would have had in the page from its start.
  async loaded() {
    await this.evaluate(() => {
      window.pageErrors = [];
      window.addEventListener('error', (e) => pageErrors.push(String(e.message)));
      window.addEventListener('unhandledrejection', (e) => pageErrors.push(String(e.reason)));
    });
    for (const [fn, args] of this.newDocumentScripts) await this.evaluate(fn, ...args);
  }

  pageErrors() {
    return this.evaluate(() => window.pageErrors || []);
  }

  // The frame of the iframe that `selector` finds in this page.
  async frameOf(selector) {
    await this.waitForSelector(selector);
    return new Frame(this.session, async () => {
      await this.session.call('POST', '/frame', {id: null});
      const id = await this.element(selector);
      await this.session.call('POST', '/frame', {id: {[ELEMENT]: id}});
    });
  }

  async screenshot({path}) {
    const png = await this.call('GET', '/screenshot');
    require('node:fs').writeFileSync(path, Buffer.from(png, 'base64'));
  }

  close() {
    this.newDocumentScripts = [];
    return this.call('POST', '/url', {url: 'about:blank'});
  }
}

// MiniBrowser under WebKitWebDriver, as puppeteer's browser: newPage() gives the one window.
async function launchWebKit() {
  const {display, name} = await startDisplay();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {...process.env, DISPLAY: name}, stdio: 'ignore',
  });
  const base = `http://127.0.0.1:${port}`;
  let session = null;
  for (let tries = 0; session === null; ++tries) {
    try {
      session = await command(base, 'POST', '/session', {capabilities: {alwaysMatch: {
        'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']},
      }}});
    } catch (error) {
      if (tries > 50) throw error;
      await sleep(POLL_MS);
    }
  }
  const sessionBase = `${base}/session/${session.sessionId}`;
  const calls = {call: (method, route, body) => command(sessionBase, method, route, body)};
  const browser = {newPage: async () => new Page(calls)};
  const close = async () => {
    await command(sessionBase, 'DELETE', '').catch(() => {});
    driver.kill();
    display.kill();
  };
  return {browser, close};
}

module.exports = {launchWebKit};
