// The maker's pipeline, as scripts/make-intro.sh runs it, on the same programs compiled to
// WebAssembly (one module, intro-maker, whose first argument names the tool): the asset
// generator checks the inputs and writes the content folder, the packer packs it into the
// content block, the program packer writes the block into the Windows template, and the site is
// the web template's files with the block beside them, named as scripts/web-site.sh names them.
// The preview needs none of the packing: it starts from the same content in a block stored as
// it is, which the packer writes at once and the intro takes without unpacking.
// Each program runs in a fresh instance of its module, its files in the instance's own memory
// file system. Runs in the page and in node (the tests), which hand it the programs and the
// template files.
'use strict';

// The content folder's files, as the generator writes them.
const CONTENT_FILES = ['intro_palette.bin', 'intro_picture.bin', 'scroll_font.bin',
  'page_text.txt', 'scroll_text.txt', 'intro_name.txt', 'intro_module.xm'];
// Where the generator looks for its font (ASSETGEN_FONT_DIR) and the name it has there.
const FONT_PATH = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf';
// The inputs are files of one folder, named as the person would name them for make-intro.sh,
// so that the generator's messages read the same.
const INPUT_FOLDER = '/inputs';
const PAGES_FILE = 'pages.txt';
const SCROLLER_FILE = 'scroller.txt';

// Runs TOOL of PROGRAM ({create, wasm}) with ARGS, INPUTS ({path: bytes}) written first; resolves to its exit
// status, what it printed (lines) and the bytes of each of OUTPUTS that it wrote.
async function runTool(program, tool, args, inputs, outputs) {
  const printed = [];
  const instance = await program.create({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(program.wasm, imports).then(made => receive(made));
      return {};
    },
    print: line => printed.push(line),
    printErr: line => printed.push(line),
    // A tool's exit ends its run, not the page's or node's process.
    quit: (status, toThrow) => { throw toThrow; },
  });
  const fs = instance.FS;
  for (const [path, bytes] of Object.entries(inputs)) {
    const folder = path.slice(0, path.lastIndexOf('/'));
    if (folder) fs.mkdirTree(folder);
    fs.writeFile(path, bytes);
  }
  fs.mkdirTree(INPUT_FOLDER);
  fs.chdir(INPUT_FOLDER);
  const status = instance.callMain([tool, ...args]);
  const files = {};
  for (const path of outputs) {
    if (fs.analyzePath(path).exists) files[path] = fs.readFile(path);
  }
  return {status, printed, files};
}

// BYTES unpacked when they are gzip-compressed, as they are (a server that sends a .gz file
// with its Content-Encoding has had the browser unpack it already).
async function gunzipped(bytes) {
  const GZIP_MAGIC = [0x1F, 0x8B];
  if (bytes[0] !== GZIP_MAGIC[0] || bytes[1] !== GZIP_MAGIC[1]) return bytes;
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The bytes of TEXT as the page's fields give it (the files that make-intro.sh reads).
function textBytes(text) {
  return new TextEncoder().encode(text);
}

// The site's file names as scripts/name_site_files.py gives them: a file's own name with the
// first 12 hex digits of its SHA-256 after its stem (content.bin: content.3f2a9c01d4e5.bin).
const SITE_MANIFEST = 'site.json';
const SITE_BLOCK = 'content.bin';
const HASH_DIGITS = 12;

async function contentName(file, bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  const hex = Array.from(digest, byte => byte.toString(16).padStart(2, '0')).join('');
  const dot = file.indexOf('.');
  return `${file.slice(0, dot)}.${hex.slice(0, HASH_DIGITS)}${file.slice(dot)}`;
}

// site.json as name_site_files.py writes it (Python's json.dump with indent=1, sorted keys).
function manifestBytes(names) {
  const sorted = Object.fromEntries(Object.keys(names).sort().map(file => [file, names[file]]));
  return textBytes(`${JSON.stringify(sorted, null, 1)}\n`);
}

// The characters that the site's title escapes, as the site script does.
function escapeHtml(text) {
  const named = {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&#x27;'};
  return text.replace(/[&<>"']/g, character => named[character]);
}

// The site's page of TEMPLATE (a built site: {file: bytes}, its files named by site.json),
// titled NAME!.
function titledPage(template, name) {
  return new TextDecoder().decode(template['index.html'])
    .replace(/<title>[^<]*<\/title>/, () => `<title>${escapeHtml(name + '!')}</title>`);
}

// The site as scripts/web-site.sh makes it from TEMPLATE, BLOCK and NAME: the page titled
// NAME!, the block one more file named by its content in place of the template's, and
// site.json naming it.
async function makeSite(template, block, name) {
  const names = JSON.parse(new TextDecoder().decode(template[SITE_MANIFEST]));
  const site = {};
  for (const [file, bytes] of Object.entries(template)) {
    if (file !== names[SITE_BLOCK] && file !== SITE_MANIFEST) site[file] = bytes;
  }
  site['index.html'] = textBytes(titledPage(template, name));
  names[SITE_BLOCK] = await contentName(SITE_BLOCK, block);
  site[names[SITE_BLOCK]] = block;
  site[SITE_MANIFEST] = manifestBytes(names);
  return site;
}

// The generator's arguments for the inputs that are given; what is left out keeps the
// intro's own.
function generatorInputs(inputs, ownTune) {
  const args = ['--write', '/content'];
  const files = {};
  const add = (flag, file, bytes) => {
    args.push(flag, file);
    files[`${INPUT_FOLDER}/${file}`] = bytes;
  };
  if (inputs.name !== undefined) args.push('--name', inputs.name);
  if (inputs.pages !== undefined) add('--pages', PAGES_FILE, textBytes(inputs.pages));
  if (inputs.scroller !== undefined) add('--scroller', SCROLLER_FILE, textBytes(inputs.scroller));
  if (inputs.logo) add('--logo', inputs.logo.file, inputs.logo.bytes);
  const tune = inputs.tune || ownTune;
  add('--tune', tune.file, tune.bytes);
  return {args, files};
}

// The maker on PROGRAM (the module: {create, wasm}) and FILES (font,
// ownTune {file, bytes}, image and stub: the Windows template, site: {file: bytes}).
function createMaker(program, files) {
  // Runs the packer on CONTENT (the folder's files) with OPTION (--content packs, --stored
  // stores): the block.
  async function blockOf(content, option) {
    const packed = await runTool(
      program, 'assetpack', [option, '/content', '/block'],
      Object.fromEntries(Object.entries(content).map(([file, bytes]) => [`/content/${file}`, bytes])),
      ['/block']);
    if (packed.status !== 0) throw new Error(packed.printed.join('\n'));
    return packed.files['/block'];
  }

  // Checks the inputs ({name, pages, scroller: strings; tune, logo: {file, bytes}}, each
  // optional) and, when the generator takes them, makes the content. Resolves to {messages}
  // (the generator's lines, "assetgen: " left out as make-intro.sh leaves it) and, when they
  // were taken, content (the folder's files), name and the preview: its block, stored, and
  // the site's page titled with the name.
  async function make(inputs) {
    const generator = generatorInputs(inputs, files.ownTune);
    generator.files[FONT_PATH] = files.font;
    const made = await runTool(program, 'assetgen', generator.args, generator.files,
                               CONTENT_FILES.map(file => `/content/${file}`));
    const messages = made.printed.map(line => line.replace(/^assetgen: /, ''));
    if (made.status !== 0) return {messages};
    const content = {};
    for (const file of CONTENT_FILES) content[file] = made.files[`/content/${file}`];
    const name = new TextDecoder().decode(content['intro_name.txt']);
    return {messages, content, name,
            preview: {block: await blockOf(content, '--stored'), page: titledPage(files.site, name)}};
  }

  // The files to take away from what make resolved to: the content block (packed), the site
  // and intro.exe (the Windows template with the block written into it).
  async function makeFiles({content, name}) {
    const block = await blockOf(content, '--content');
    const written = await runTool(
      program, 'exepack', ['--content', '/block', '/intro-image.exe', '/unpack-stub.exe', '/intro.exe'],
      {'/block': block, '/intro-image.exe': files.image, '/unpack-stub.exe': files.stub},
      ['/intro.exe']);
    if (written.status !== 0) throw new Error(written.printed.join('\n'));
    return {block, site: await makeSite(files.site, block, name), exe: written.files['/intro.exe']};
  }
  return {make, makeFiles};
}

if (typeof module !== 'undefined') module.exports = {createMaker, gunzipped, SITE_MANIFEST, SITE_BLOCK};
