'use strict';
// Where the site is hosted: a server that sends the isolating headers plays it without the
// service worker; where nothing can work (a file, plain HTTP on a name that is not this
// computer's, a browser without WebAssembly threads) the page says what is needed, starts no
// program and has no uncaught error.
const assert = require('node:assert/strict');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const test = require('node:test');
const h = require('./harness');

function withoutThreads() {
  const Memory = WebAssembly.Memory;
  WebAssembly.Memory = function (descriptor) {
    if (descriptor && descriptor.shared) throw new TypeError('no shared memory here');
    return new Memory(descriptor);
  };
}

test(`hosting the site in headless ${h.browserName}`, {timeout: 180000}, async (t) => {
  const plain = await h.serve({plain: true});
  const isolating = await h.serve({plain: false});
  const {browser, close} = await h.launch();
  t.after(async () => {
    await close();
    plain.server.kill();
    isolating.server.kill();
  });

  await t.test('a server with the isolating headers plays it without the service worker',
               async () => {
    const errors = [];
    const page = await h.watchedPage(browser, errors);
    await h.openQuestion(page, isolating.address);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
    assert.deepEqual(errors, []);
    await page.close();
  });

  const refusals = [
    ['a file', pathToFileURL(path.join(h.site, 'index.html')).href, null,
     /through a web server.*python3 -m http\.server/],
    ['plain HTTP on a name that is not this computer\'s',
     `http://${h.INSECURE_HOST}:${plain.port}/`, null, /only over HTTPS.*localhost/],
    ['a browser without WebAssembly threads', plain.address, withoutThreads,
     /needs WebAssembly threads/],
  ];
  for (const [where, address, prepare, message] of refusals) {
    await t.test(`${where}: the page says what is needed`, async () => {
      const errors = [];
      const page = await h.watchedPage(browser, errors);
      if (prepare) await page.evaluateOnNewDocument(prepare);
      await page.goto(address);
      const told = (source) => new RegExp(source).test(status.textContent);
      await h.waitAcrossReload((timeout) => page.waitForFunction(told, {timeout}, message.source),
                               20000);
      await h.sleep(300);
      assert.equal(await page.evaluate(() => typeof createIntro), 'undefined');
      assert.equal(await page.$eval('#dialog', (e) => e.hidden), true);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
