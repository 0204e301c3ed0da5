'use strict';
// The maker's pipeline in node against scripts/make-intro.sh: the same inputs give the same
// content folder, intro.exe and site files byte for byte (with a logo picture of the person's
// own too), and a refused input gives make-intro.sh's line and nothing else. Run once by
// scripts/web-check.sh (no browser).
// Environment: INTRO_MAKER (the built maker folder), INTRO_TUNE (a tune to give both; the
// intro's own by default).
const test = require('node:test');
const assert = require('node:assert');
const {execFileSync, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {loadMaker} = require('./maker_files.js');

const top = path.resolve(__dirname, '../..');
const fixtures = path.join(top, 'tests/make_intro');
const makeIntro = path.join(top, 'scripts/make-intro.sh');
const NAME = 'Moonlit Sine Crew';

// Every file below FOLDER, by its path relative to it.
function filesOf(folder) {
  const files = {};
  for (const entry of fs.readdirSync(folder, {recursive: true, withFileTypes: true})) {
    if (!entry.isFile()) continue;
    const full = path.join(entry.parentPath || entry.path, entry.name);
    files[path.relative(folder, full)] = fs.readFileSync(full);
  }
  return files;
}

function assertSameFiles(made, expected, what) {
  assert.deepStrictEqual(Object.keys(made).sort(), Object.keys(expected).sort(), what);
  for (const [file, bytes] of Object.entries(expected)) {
    assert.ok(Buffer.from(made[file]).equals(bytes), `${what}: ${file} differs`);
  }
}

// Runs body(work) in a new folder, removed afterwards however body ends.
async function inNewFolder(prefix, body) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  try {
    await body(work);
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
}

test('the maker makes what make-intro.sh makes from the same inputs', () =>
  inNewFolder('maker-pipeline-', async (work) => {
    const tune = process.env.INTRO_TUNE;
    const inputs = {
      name: NAME,
      pages: fs.readFileSync(path.join(fixtures, 'pages.txt'), 'utf8'),
      scroller: fs.readFileSync(path.join(fixtures, 'scroller.txt'), 'utf8'),
    };
    const options = ['--name', NAME, '--pages', 'pages.txt', '--scroller', 'scroller.txt'];
    fs.copyFileSync(path.join(fixtures, 'pages.txt'), path.join(work, 'pages.txt'));
    fs.copyFileSync(path.join(fixtures, 'scroller.txt'), path.join(work, 'scroller.txt'));
    if (tune) {
      inputs.tune = {file: path.basename(tune), bytes: fs.readFileSync(tune)};
      fs.copyFileSync(tune, path.join(work, path.basename(tune)));
      options.push('--tune', path.basename(tune));
    }
    execFileSync(makeIntro, [...options, '--out', 'intro'], {cwd: work, stdio: 'ignore'});
    const maker = await loadMaker();
    const made = await maker.make(inputs);
    assert.ok(made.preview, made.messages.join('\n'));
    assertSameFiles(made.content, filesOf(path.join(work, 'intro/content')), 'content');
    const {exe, site} = await maker.makeFiles(made);
    assert.ok(Buffer.from(exe).equals(fs.readFileSync(path.join(work, 'intro/intro.exe'))),
              'intro.exe differs');
    assertSameFiles(site, filesOf(path.join(work, 'intro/site')), 'site');
  }));

test('a logo picture of the person\'s own gives make-intro.sh\'s content', () =>
  inNewFolder('maker-logo-', async (work) => {
    execFileSync('convert', ['-size', '300x120', 'plasma:fractal', '-seed', '7',
                             path.join(work, 'logo.png')]);
    execFileSync(makeIntro, ['--logo', 'logo.png', '--out', 'intro'], {cwd: work, stdio: 'ignore'});
    const maker = await loadMaker();
    const made = await maker.make({logo: {file: 'logo.png',
                                          bytes: fs.readFileSync(path.join(work, 'logo.png'))}});
    assert.ok(made.preview, made.messages.join('\n'));
    assertSameFiles(made.content, filesOf(path.join(work, 'intro/content')), 'content');
  }));

test('a refused input gives make-intro.sh\'s line and makes nothing', () =>
  inNewFolder('maker-refusal-', async (work) => {
    fs.writeFileSync(path.join(work, 'pages.txt'), 'greetings,\nto all\n');
    const run = spawnSync(makeIntro, ['--pages', 'pages.txt', '--out', 'intro'],
                          {cwd: work, encoding: 'utf8'});
    assert.strictEqual(run.status, 1);
    const maker = await loadMaker();
    const made = await maker.make({pages: 'greetings,\nto all\n'});
    assert.deepStrictEqual(made.messages.map((line) => `make-intro.sh: ${line}\n`),
                           [run.stderr]);
    assert.strictEqual(made.preview, undefined);
  }));
