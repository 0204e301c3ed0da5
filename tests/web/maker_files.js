'use strict';
// The maker's programs and files from the built maker folder (INTRO_MAKER, build-web/maker by
// default), loaded in node as the page loads them, and the maker made from them.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {createMaker} = require('../../platform/web/maker/maker_core.js');

const top = path.resolve(__dirname, '../..');
const makerFolder = process.env.INTRO_MAKER || path.join(top, 'build-web/maker');

const unpacked = (file) => zlib.gunzipSync(fs.readFileSync(path.join(makerFolder, `${file}.gz`)));

async function loadProgram() {
  const name = 'intro-maker';
  const script = path.join(makerFolder, `${name}.js`);
  fs.writeFileSync(script, unpacked(`${name}.js`));
  try {
    return {create: require(script), wasm: await WebAssembly.compile(unpacked(`${name}.wasm`))};
  } finally {
    fs.rmSync(script);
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
    font: unpacked('DejaVuSans-Bold.ttf'),
    ownTune: {file: 'intro_module.xm', bytes: unpacked('intro_module.xm')},
    image: unpacked('intro-image.exe'),
    stub: unpacked('unpack-stub.exe'),
    site: template,
  });
}

module.exports = {loadMaker, makerFolder};
