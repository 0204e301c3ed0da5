// The maker's worker: loads the maker's program and the template's files once, then makes
// what the page asks for (maker_core.js), so that the page's thread stays free for the person
// typing and for the preview. Each message {id, task, argument} is answered with {id, result}
// or {id, error}; tasks: load (resolves to the template site's file names, site.json's, and the
// name of its content block among them), make and makeFiles.
'use strict';
importScripts('maker_core.js');

// The bytes of a file of the page, unpacked when it is stored gzip-compressed.
async function fetchUnpacked(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return gunzipped(new Uint8Array(await response.arrayBuffer()));
}

// The maker's module: its script (which defines createIntroMaker) and its compiled WebAssembly.
async function loadProgram() {
  const name = 'intro-maker';
  const [script, wasm] = await Promise.all([fetchUnpacked(`${name}.js.gz`),
                                            fetchUnpacked(`${name}.wasm.gz`)]);
  try {
    importScripts(URL.createObjectURL(new Blob([script], {type: 'text/javascript'})));
  } catch (error) {
    throw new Error(`${name}.js.gz cannot be run`);
  }
  return {create: self.createIntroMaker, wasm: await WebAssembly.compile(wasm)};
}

let maker = null;

async function load() {
  const names = await (await fetch('template.json')).json();
  const site = {};
  const [program, font, tune, image, stub] = await Promise.all([
    loadProgram(), fetchUnpacked('DejaVuSans-Bold.ttf.gz'),
    fetchUnpacked('intro_module.xm.gz'), fetchUnpacked('intro-image.exe.gz'),
    fetchUnpacked('unpack-stub.exe.gz'),
    ...names.map(async file => {
      const response = await fetch(`template/${file}`);
      if (!response.ok) throw new Error(`template/${file}: ${response.status}`);
      site[file] = new Uint8Array(await response.arrayBuffer());
    })]);
  maker = createMaker(program, {font, ownTune: {file: 'intro_module.xm', bytes: tune}, image,
                                stub, site});
  return {names: JSON.parse(new TextDecoder().decode(site[SITE_MANIFEST])), block: SITE_BLOCK};
}

const TASKS = {
  load,
  make: inputs => maker.make(inputs),
  makeFiles: made => maker.makeFiles(made),
};

self.onmessage = async ({data: {id, task, argument}}) => {
  try {
    self.postMessage({id, result: await TASKS[task](argument)});
  } catch (error) {
    self.postMessage({id, error: error.message});
  }
};
