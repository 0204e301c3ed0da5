'use strict';
// The page around the intro: Tab stays inside the question; the page fits a 1366 x 657 window
// without scrolling and scales the canvas down on a narrow screen; Yes shows the picture full
// screen scaled by a whole number where that fills the screen well and smoothly otherwise; a
// touch screen ends it from full screen; a sound that has not started is told and a click
// starts it; a canvas without a 2D context shows the failure message.
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const test = require('node:test');
const h = require('./harness');

// How many pixels of a width x height screenshot (PNG) are not the colour of the top-left
// pixel of their scale x scale block: 0 when every picture pixel is shown as one whole block.
function pixelsOffTheirBlock(png, width, height, scale) {
  const rgb = execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'],
                           {input: png, maxBuffer: 1 << 26});
  let off = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 3;
      const block = ((y - y % scale) * width + x - x % scale) * 3;
      if (rgb.compare(rgb, at, at + 3, block, block + 3) !== 0) ++off;
    }
  }
  return off;
}

// The first resume of every AudioContext does nothing, as where the browser holds sound back.
function soundHeldBack() {
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(options) {
      super(options);
      this.heldBack = true;
      this.suspend();
    }

    resume() {
      if (!this.heldBack) return super.resume();
      this.heldBack = false;
      return Promise.resolve();
    }
  };
}

async function openQuestion(browser, address, errors, prepare) {
  const page = await h.watchedPage(browser, errors);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await h.openQuestion(page, address);
  return page;
}

const layout = () => {
  const box = canvas.getBoundingClientRect();
  const scroller = document.scrollingElement;
  return {width: box.width, height: box.height,
          scrolls: scroller.scrollHeight > innerHeight || scroller.scrollWidth > innerWidth};
};

test(`the page in headless ${h.browserName}`, {timeout: 240000}, async (t) => {
  const {address, browser} = await h.servedBrowser(t);
  const errors = [];

  await t.test('Tab and Shift+Tab stay on the question\'s buttons', async () => {
    const page = await openQuestion(browser, address, errors);
    const focused = [];
    for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab']) {
      if (key === 'Shift+Tab') {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
      } else {
        await page.keyboard.press(key);
      }
      focused.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(focused, ['no', 'yes', 'no', 'yes']);
    await page.close();
  });

  const windows = [
    // [window width, height, canvas width, height]
    [1366, 657, 800, 600],
    [1920, 1080, 800, 600],
    [400, 700, 400, 300],
  ];
  for (const [width, height, canvasWidth, canvasHeight] of windows) {
    await t.test(`a ${width} x ${height} window shows a ${canvasWidth} x ${canvasHeight} canvas ` +
                 'without scrolling', async () => {
      const page = await h.watchedPage(browser, errors);
      await page.setViewport({width, height});
      await h.openQuestion(page, address);
      await page.click('#no');
      await page.waitForSelector('#end:not([hidden])', {timeout: 30000});
      assert.deepEqual(await page.evaluate(layout),
                       {width: canvasWidth, height: canvasHeight, scrolls: false});
      if (width === 1366) await h.screenshot(page, 'running-1366x657');
      await page.close();
    });
  }

  // Headless Chromium's full screen is its window; headless Firefox's has a size of its own
  // (1366 x 768), so there only that case runs.
  const screens = [
    // [screen width, height, picture width, height, sharp]
    [1366, 768, 1024, 768, false],
    [1280, 800, 1066.67, 800, false],
    [1920, 1080, 1440, 1080, false],
    [1600, 1200, 1600, 1200, true],
    [2560, 1440, 1600, 1200, true],
  ];
  for (const [width, height, pictureWidth, pictureHeight, sharp] of screens) {
    await t.test(`Yes on a ${width} x ${height} screen shows the picture ${pictureWidth} x ` +
                 `${pictureHeight}, ${sharp ? 'by a whole number' : 'smoothly'}`, async (st) => {
      const page = await h.watchedPage(browser, errors);
      await page.setViewport({width, height});
      await h.openQuestion(page, address);
      await page.click('#yes');
      await page.waitForFunction(() => introTest.framesDrawn > 10, {timeout: 30000});
      assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'screen');
      const screen = await page.evaluate(() => [innerWidth, innerHeight]);
      if (screen[0] !== width || screen[1] !== height) {
        st.skip(`full screen here is ${screen[0]} x ${screen[1]}`);
        await page.close();
        return;
      }
      const shown = await page.evaluate(() => {
        const box = canvas.getBoundingClientRect();
        return {width: box.width, height: box.height, sharp: canvas.classList.contains('sharp')};
      });
      assert.ok(Math.abs(shown.width - pictureWidth) < 0.5 &&
                Math.abs(shown.height - pictureHeight) < 0.5, JSON.stringify(shown));
      assert.equal(shown.sharp, sharp);
      if (sharp) {
        const box = await page.evaluate(() => canvas.getBoundingClientRect().toJSON());
        const png = await page.screenshot({clip: {x: box.x, y: box.y, width: box.width,
                                                  height: box.height}});
        const scale = pictureWidth / 800;
        assert.equal(pixelsOffTheirBlock(png, pictureWidth, pictureHeight, scale), 0);
      }
      await h.screenshot(page, `full-screen-${width}x${height}`);
      await page.close();
    });
  }

  await t.test('on a touch screen in full screen, the end control on the picture ends it',
               async (st) => {
    const page = await h.watchedPage(browser, errors);
    await page.setViewport({width: 1280, height: 800, hasTouch: true});
    await h.openQuestion(page, address);
    if (!await page.evaluate(() => matchMedia('(pointer: coarse)').matches)) {
      st.skip('no touch screen to emulate here');
      await page.close();
      return;
    }
    await page.tap('#yes');
    await page.waitForFunction(() => introTest.framesDrawn > 10, {timeout: 30000});
    await page.tap('#end-on-picture');
    await page.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    assert.deepEqual(await page.evaluate(() => introTest.ended), {exitCode: 0});
    await page.close();
  });

  await t.test('on a 390 x 844 phone the buttons are touch targets, the picture in the middle ' +
               'and the End button named', async (st) => {
    const page = await h.watchedPage(browser, errors);
    await page.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true});
    await h.openQuestion(page, address);
    if (!await page.evaluate(() => matchMedia('(hover: none) and (pointer: coarse)').matches)) {
      st.skip('no phone to emulate here');
      await page.close();
      return;
    }
    const buttonSizes = () => [...document.querySelectorAll('button')]
      .filter((button) => button.getClientRects().length > 0).map((button) => [button.id, button.offsetWidth >= 44 && button.offsetHeight >= 44]);
    assert.deepEqual(await page.evaluate(buttonSizes), [['yes', true], ['no', true]]);
    await page.tap('#no');
    await page.waitForSelector('#end:not([hidden])', {timeout: 30000});
    assert.equal(await page.$eval('#status', (e) => e.textContent),
                 'The End button ends the intro.');
    assert.deepEqual(await page.evaluate(buttonSizes), [['end', true]]);
    const [above, below] = await page.evaluate(() => {
      const box = document.querySelector('main').firstElementChild.getBoundingClientRect();
      const bar = document.getElementById('bar').getBoundingClientRect();
      return [box.top, innerHeight - bar.bottom];
    });
    assert.ok(Math.abs(above - below) <= 10, `${above} px above the picture, ${below} below its bar`);
    await h.screenshot(page, 'phone-390x844');
    await page.close();
  });

  await t.test('a sound that has not started is told, and a click starts it', async () => {
    const page = await openQuestion(browser, address, errors, soundHeldBack);
    await page.click('#no');
    await page.waitForSelector('#sound:not([hidden])', {timeout: 10000});
    await page.click('#sound');
    // Headless Firefox has no sound device: its sound never runs, so the notice stays.
    if (h.browserName === 'chromium') {
      await page.waitForSelector('#sound[hidden]', {timeout: 10000});
      assert.equal(await page.evaluate(() => introTest.soundContext.state), 'running');
    }
    await page.close();
  });

  await t.test('a canvas without a 2D context shows the failure message', async () => {
    const page = await openQuestion(browser, address, errors, () => {
      HTMLCanvasElement.prototype.getContext = () => null;
    });
    await page.click('#no');
    await page.waitForFunction(() => document.getElementById('caption').textContent !==
                                     'Run in Fullscreen?!' && !dialog.hidden, {timeout: 30000});
    const caption = await page.$eval('#caption', (e) => e.textContent);
    assert.equal(caption, 'Couldn\u00B4t set up DirectX.');
    assert.equal(await page.$eval('#text', (e) => e.textContent), 'What the...?!');
    await page.click('#ok');
    await page.waitForFunction(() => introTest.ended !== null, {timeout: 30000});
    assert.deepEqual(await page.evaluate(() => introTest.ended), {exitCode: 0});
    assert.equal(await page.evaluate(() => introTest.framesDrawn), 0);
    await page.close();
  });

  await t.test('no console error', () => assert.deepEqual(errors, []));
});
