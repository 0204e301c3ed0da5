// The maker page: the person's inputs are made into an intro by the maker (maker_core.js) a
// short pause after each change; a refusal is shown beside its field with its place marked,
// and an intro that is made is shown at once in the preview and offered for download. Nothing
// leaves the page.
'use strict';

const PAUSE_MS = 300;  // after the last key, before the intro is made again
const WINDOWS_LIMIT = 65536;
const TUNE_PACKED_OFFSET = 48;  // the tune's packed size: the content block header's last word
const $ = id => document.getElementById(id);
const fields = ['name', 'pages', 'scroller', 'tune', 'logo'];
const chosen = {tune: null, logo: null};  // {file, bytes} of a chosen file, or null
let maker = null;
let pending = null;
let making = Promise.resolve();
let latest = 0;
let links = [];

// Testing hooks: the last intro made, the number made, the number of previews shown and the
// wall-clock time of the last.
const makerTest = {made: 0, result: null, shown: 0, shownTime: 0};
window.makerTest = makerTest;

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
  const element = document.createElement('script');
  element.src = URL.createObjectURL(new Blob([script], {type: 'text/javascript'}));
  await new Promise((resolve, reject) => {
    element.onload = resolve;
    element.onerror = () => reject(new Error(`${name}.js.gz cannot be run`));
    document.head.appendChild(element);
  });
  return {create: window.createIntroMaker, wasm: await WebAssembly.compile(wasm)};
}

async function loadMaker() {
  const names = await (await fetch('template.json')).json();
  const site = {};
  const [program, font, tune, image, stub] = await Promise.all([
    loadProgram(), fetchUnpacked('DejaVuSans-Bold.ttf.gz'),
    fetchUnpacked('intro_module.xm.gz'), fetchUnpacked('intro-image.exe.gz'),
    fetchUnpacked('unpack-stub.exe.gz'),
    ...names.map(async file => {
      const response = await fetch(`template/${file}`);
      site[file] = new Uint8Array(await response.arrayBuffer());
    })]);
  return createMaker(program, {font, ownTune: {file: 'intro_module.xm', bytes: tune}, image, stub, site});
}

// The inputs as make-intro.sh takes them: an empty field keeps the intro's own.
function inputs() {
  const given = {};
  for (const field of ['name', 'pages', 'scroller']) {
    if ($(field).value !== '') given[field] = $(field).value;
  }
  if (chosen.tune) given.tune = chosen.tune;
  if (chosen.logo) given.logo = chosen.logo;
  return given;
}

// The field a message concerns: by the file it names ("pages.txt:3:7: ...") or the option.
function fieldOf(message) {
  if (message.startsWith('--name')) return 'name';
  if (message.startsWith('pages.txt')) return 'pages';
  if (message.startsWith('scroller.txt')) return 'scroller';
  if (chosen.logo && message.startsWith(chosen.logo.file)) return 'logo';
  return 'tune';
}

// MESSAGE with the line it names shown and a mark under its column.
function marked(field, message) {
  const place = /^[^:]+:(\d+)(?::(\d+))?: /.exec(message);
  if (!place || (field !== 'pages' && field !== 'scroller')) return message;
  const line = Number(place[1]);
  const text = $(field).value.split('\n')[line - 1] || '';
  const column = Number(place[2] || 1);
  const gutter = `${line} | `;
  return `${message}\n${gutter}${text}\n${' '.repeat(gutter.length + column - 1)}^ ` +
         `line ${line}, column ${column}`;
}

function showMessages(messages) {
  for (const field of fields) {
    $(`${field}-message`).hidden = true;
    $(`${field}-message`).textContent = '';
    $(field).classList.remove('refused');
  }
  for (const message of messages) {
    const field = fieldOf(message);
    const shown = $(`${field}-message`);
    shown.textContent += (shown.textContent ? '\n' : '') + marked(field, message);
    shown.hidden = false;
    $(field).classList.add('refused');
  }
}

function grouped(number) {
  return number.toLocaleString('en-US');
}

// The size of intro.exe and, over 65,536 bytes, make-intro.sh's words on the tune's share.
function sizeNote(exe, block) {
  const size = exe.length;
  if (size <= WINDOWS_LIMIT) {
    return `intro.exe is ${grouped(size)} bytes: a 64k intro (at most ${grouped(WINDOWS_LIMIT)}).`;
  }
  const tunePacked = new DataView(block.buffer, block.byteOffset).getUint32(TUNE_PACKED_OFFSET,
                                                                             true);
  const rest = size - tunePacked;
  return `intro.exe is ${grouped(size)} bytes, ${(size / WINDOWS_LIMIT).toFixed(1)} times the ` +
         `${grouped(WINDOWS_LIMIT)} of a 64k intro; the tune is ${grouped(tunePacked)} bytes of ` +
         `it (packed): a tune that packs to at most ${grouped(WINDOWS_LIMIT - rest)} bytes ` +
         'brings it under';
}

function offer(id, blob) {
  const url = URL.createObjectURL(blob);
  links.push(url);
  $(id).href = url;
}

function showDownloads(result) {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  offer('download-exe', new Blob([result.exe]));
  $('download-exe').textContent = `intro.exe (${grouped(result.exe.length)} bytes)`;
  offer('download-site', zipFiles(Object.fromEntries(
    Object.entries(result.site).map(([file, bytes]) => [`site/${file}`, bytes]))));
  offer('download-content', zipFiles(Object.fromEntries(
    Object.entries(result.content).map(([file, bytes]) => [`content/${file}`, bytes]))));
  $('downloads').hidden = false;
  $('note').textContent = sizeNote(result.exe, result.block);
}

// The intro in the preview: the made site's page, given its files' names (the template's files
// by their full address, the content block in the page's memory), so that it asks for no
// site.json. Its question would take the focus as it appears, from the field being typed in:
// in the preview, an element takes the focus only while the preview has it (once clicked).
const PREVIEW_FOCUS = '(() => { const focus = HTMLElement.prototype.focus; ' +
  'HTMLElement.prototype.focus = function (...options) { ' +
  'if (parent.document.activeElement === frameElement) focus.apply(this, options); }; })();';
let previewContent = null;
let previews = 0;
function showPreview(result) {
  if (previewContent) URL.revokeObjectURL(previewContent);
  previewContent = URL.createObjectURL(new Blob([result.block]));
  const template = new URL('template/', location.href);
  const names = JSON.parse(new TextDecoder().decode(result.site[SITE_MANIFEST]));
  const files = Object.fromEntries(Object.entries(names).map(
    ([file, named]) => [file, file === SITE_BLOCK ? previewContent : String(new URL(named, template))]));
  const given = `window.introSiteFiles = ${JSON.stringify(files)};`;
  window.makerPreviewPage = new TextDecoder().decode(result.site['index.html'])
    .replace('<head>', () => `<head><script>${PREVIEW_FOCUS}\n${given}</script>`);
  $('preview').src = `preview.html?${++previews}`;
  ++makerTest.shown;
  makerTest.shownTime = performance.timeOrigin + performance.now();
}

// Once the person has answered the preview's question, each new preview answers No (the
// picture stays in the page), so that the intro starts at once; its sound too, the page
// having had their click.
let previewAnswered = false;
function answerPreviews() {
  const seen = new WeakSet();
  $('preview').addEventListener('load', () => {
    const shown = $('preview').contentDocument;
    if (seen.has(shown) || shown.getElementById('dialog') === null) return;
    seen.add(shown);
    for (const answer of ['yes', 'no']) {
      shown.getElementById(answer).addEventListener('click', event => {
        if (event.isTrusted) previewAnswered = true;
      });
    }
    if (!previewAnswered) return;
    const dialog = shown.getElementById('dialog');
    const answerWhenAsked = new MutationObserver(() => {
      if (dialog.hidden) return;
      answerWhenAsked.disconnect();
      shown.getElementById('no').click();
    });
    answerWhenAsked.observe(dialog, {attributes: true, attributeFilter: ['hidden']});
  });
}

// Makes the intro from the inputs as they stand, after the one being made.
function makeNow() {
  const number = ++latest;
  const given = inputs();
  making = making.then(async () => {
    if (number !== latest) return;  // newer inputs follow
    $('status').textContent = 'Making the intro…';
    const result = await maker.make(given);
    if (number !== latest) return;
    showMessages(result.messages);
    if (!result.block) {
      $('status').textContent = 'Not made: see the message beside the field.';
      $('downloads').hidden = true;
      $('note').textContent = '';
      return;
    }
    $('status').textContent = 'Your intro, as it stands:';
    showPreview(result);
    result.exe = await maker.makeExe(result.block);
    if (number !== latest) return;
    showDownloads(result);
    makerTest.result = result;
    ++makerTest.made;
  }).catch(error => {
    $('status').textContent = `The maker failed (${error.message}): reload the page.`;
  });
}

function makeAfterPause() {
  clearTimeout(pending);
  pending = setTimeout(makeNow, PAUSE_MS);
}

async function choose(kind, file) {
  chosen[kind] = file ? {file: file.name, bytes: new Uint8Array(await file.arrayBuffer())} : null;
  if (kind === 'tune') {
    $('tune-name').textContent = file ? file.name : 'The intro\'s own tune';
    $('own-tune').hidden = !file;
  } else {
    $('no-logo').hidden = !file;
  }
  if (!file) $(kind).value = '';
  makeNow();
}

function listen() {
  answerPreviews();
  for (const field of ['name', 'pages', 'scroller']) $(field).addEventListener('input', makeAfterPause);
  $('tune').addEventListener('change', () => choose('tune', $('tune').files[0]));
  $('logo').addEventListener('change', () => choose('logo', $('logo').files[0]));
  $('own-tune').addEventListener('click', () => choose('tune', null));
  $('no-logo').addEventListener('click', () => choose('logo', null));
  // A file dropped anywhere: a PNG is the logo, anything else the tune.
  document.addEventListener('dragover', event => {
    event.preventDefault();
    $('drop').classList.add('over');
  });
  document.addEventListener('dragleave', () => $('drop').classList.remove('over'));
  document.addEventListener('drop', event => {
    event.preventDefault();
    $('drop').classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) choose(/\.png$/i.test(file.name) ? 'logo' : 'tune', file);
  });
}

async function start() {
  try {
    maker = await loadMaker();
  } catch (error) {
    $('status').textContent = `The maker could not be loaded (${error.message}): reload the page.`;
    return;
  }
  listen();
  makeNow();
}

start();
