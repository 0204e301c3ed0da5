'use strict';
// The maker's programs and files from the built maker folder (INTRO_MAKER, build-web/maker by
// default), loaded in node as the page loads them, and the maker made from them.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {createMaker, gunzipped} = require('../../platform/web/maker/maker_core.js');

const top = path.resolve(__dirname, '../..');
const makerFolder = process.env.INTRO_MAKER || path.join(top, 'build-web/maker');

const unpacked = (file) => gunzipped(fs.readFileSync(path.join(makerFolder, `${file}.gz`)));

async function loadProgram() {
  const name = 'intro-maker';
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'maker-program-'));
  const script = path.join(folder, `${name}.js`);
  fs.writeFileSync(script, await unpacked(`${name}.js`));
  try {
    return {create: require(script), wasm: await WebAssembly.compile(await unpacked(`${name}.wasm`))};
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

async function loadMaker() {
  const program = await loadProgram();
  const template = {};
  const templateFolder = path.join(makerFolder, 'template');
  for (const file of JSON.parse(fs.readFileSync(path.join(makerFolder, 'template.json')))) {
    template[file] = fs.readFileSync(path.join(templateFolder, file));
  }
  return createMaker(program, {
    font: await unpacked('DejaVuSans-Bold.ttf'),
    ownTune: {file: 'intro_module.xm', bytes: await unpacked('intro_module.xm')},
    image: await unpacked('intro-image.exe'),
    stub: await unpacked('unpack-stub.exe'),
    site: template,
  });
}

module.exports = {loadMaker, makerFolder};
