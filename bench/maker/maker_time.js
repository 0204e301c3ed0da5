'use strict';
// The time from the last key to the new intro's first frame in the maker page's preview
// (bench/maker/maker-time.sh): RUNS names typed in turn, each timed from the page's last
// keydown to the first frame that the new preview draws, both on the wall clock, and to the
// moment the new intro was handed to the preview.
const path = require('node:path');
const h = require(path.join(__dirname, '../../tests/web/harness.js'));
const {makerFolder} = require(path.join(__dirname, '../../tests/web/maker_files.js'));

const GOAL_MS = 1000;

function lastKeyClock() {
  document.addEventListener('keydown', () => {
    window.lastKeyTime = performance.timeOrigin + performance.now();
  }, true);
}

async function previewFirstFrame(page, shownBefore) {
  await page.waitForFunction((before) => makerTest.shown > before, {timeout: 30000}, shownBefore);
  const preview = await h.frameOf(page, '#preview');
  await preview.waitForFunction(() => window.introTest && introTest.framesDrawn > 0,
                                {timeout: 30000});
  return preview.evaluate(() => performance.timeOrigin + introTest.firstFrameTime);
}

async function main() {
  const runs = Number(process.argv[2] || 5);
  const {server, address} = await h.serve({maker: makerFolder});
  const {browser, close} = await h.launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1500, height: 900});
    await page.evaluateOnNewDocument(lastKeyClock);
    await page.goto(`${address}maker/`);
    await page.waitForFunction(() => window.makerTest && makerTest.shown > 0, {timeout: 60000});
    const preview = await h.frameOf(page, '#preview');
    await preview.waitForSelector('#dialog:not([hidden])', {timeout: 30000});
    await preview.click('#no');
    let worst = 0;
    for (let run = 1; run <= runs; ++run) {
      const shown = await page.evaluate(() => makerTest.shown);
      await page.$eval('#name', (field) => { field.value = ''; });
      await page.type('#name', `Crew ${run}`, {delay: 60});
      const frame = await previewFirstFrame(page, shown);
      const lastKey = await page.evaluate(() => window.lastKeyTime);
      const took = Math.round(frame - lastKey);
      const made = Math.round(await page.evaluate(() => makerTest.shownTime) - lastKey);
      worst = Math.max(worst, took);
      console.log(`maker-time: name ${run}: ${took} ms from the last key to the first frame ` +
                  `(the new preview shown after ${made} ms, the pause included)`);
    }
    console.log(`maker-time: the slowest of ${runs}: ${worst} ms, ` +
                `${(worst / GOAL_MS).toFixed(2)} of the 1 s goal`);
  } finally {
    await close();
    server.kill();
  }
}

main().catch((error) => {
  console.error(`maker-time: ${error.message}`);
  process.exit(1);
});
