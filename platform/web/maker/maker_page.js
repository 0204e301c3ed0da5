// The maker page: the person's inputs are made into an intro by the maker (maker_core.js, in
// its worker, maker_worker.js) as they change; a refusal is shown beside its field with its
// place marked, and an intro that is made is shown in the preview once the typing pauses, then
// offered for download. Nothing leaves the page.
'use strict';

const PAUSE_MS = 300;  // after the last key, before the preview starts again
const WINDOWS_LIMIT = 65536;
const TUNE_PACKED_OFFSET = 48;  // the tune's packed size: the content block header's last word
const $ = id => document.getElementById(id);
const fields = ['name', 'pages', 'scroller', 'tune', 'logo'];
const chosen = {tune: null, logo: null};  // {file, bytes} of a chosen file, or null
let maker = null;
let siteFiles = null;  // the template site's files: {names (its site.json), block}
let making = Promise.resolve();
let latest = 0;  // the number of the inputs last made
let lastChange = 0;  // when the person last typed
let previewTimer = null;
let links = [];

// Testing hooks: the last intro made, the number made, the number of previews shown and the
// wall-clock time of the last.
const makerTest = {made: 0, result: null, shown: 0, shownTime: 0};
window.makerTest = makerTest;

// The maker in its worker: each call resolves to what the worker's task resolves to.
function startMaker() {
  const worker = new Worker('maker_worker.js');
  const waiting = new Map();
  let calls = 0;
  worker.onmessage = ({data: {id, result, error}}) => {
    const {resolve, reject} = waiting.get(id);
    waiting.delete(id);
    if (error === undefined) resolve(result); else reject(new Error(error));
  };
  worker.onerror = event => {
    event.preventDefault();
    for (const {reject} of waiting.values()) reject(new Error(event.message || 'the worker failed'));
    waiting.clear();
  };
  const call = (task, argument) => new Promise((resolve, reject) => {
    waiting.set(++calls, {resolve, reject});
    worker.postMessage({id: calls, task, argument});
  });
  return {load: () => call('load'), make: inputs => call('make', inputs),
          makeFiles: made => call('makeFiles', made)};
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
  const times = size / WINDOWS_LIMIT;  // two decimals near the limit, where one reads "1.0"
  return `intro.exe is ${grouped(size)} bytes, ${times.toFixed(times < 2 ? 2 : 1)} times the ` +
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
// by their full address, the content block, stored, in the page's memory), so that it asks for
// no site.json. Its question would take the focus as it appears, from the field being typed in:
// in the preview, an element takes the focus only while the preview has it (once clicked).
const PREVIEW_FOCUS = '(() => { const focus = HTMLElement.prototype.focus; ' +
  'HTMLElement.prototype.focus = function (...options) { ' +
  'if (parent.document.activeElement === frameElement) focus.apply(this, options); }; })();';
let previewContent = null;
let previews = 0;
function showPreview({block, page}) {
  if (previewContent) URL.revokeObjectURL(previewContent);
  previewContent = URL.createObjectURL(new Blob([block]));
  const template = new URL('template/', location.href);
  const files = Object.fromEntries(Object.entries(siteFiles.names).map(
    ([file, named]) => [file, file === siteFiles.block ? previewContent
                                                       : String(new URL(named, template))]));
  const given = `window.introSiteFiles = ${JSON.stringify(files)};`;
  window.makerPreviewPage = page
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

function failed(error) {
  $('status').textContent = `The maker failed (${error.message}): reload the page.`;
}

// Shows the intro made from the inputs of NUMBER in the preview, then makes its files and
// offers them, unless newer inputs have come meanwhile.
function showAndOffer(number, result) {
  if (number !== latest) return;
  $('status').textContent = 'Your intro, as it stands:';
  showPreview(result.preview);
  making = making.then(async () => {
    if (number !== latest) return;
    Object.assign(result, await maker.makeFiles(result));
    if (number !== latest) return;
    showDownloads(result);
    makerTest.result = result;
    ++makerTest.made;
  }).catch(failed);
}

// Makes the intro from the inputs as they stand, after the one being made, so that its
// messages show as the person types; the preview starts again once the inputs have not
// changed for PAUSE_MS.
function makeNow() {
  const number = ++latest;
  const given = inputs();
  clearTimeout(previewTimer);
  making = making.then(async () => {
    if (number !== latest) return;  // newer inputs follow
    $('status').textContent = 'Making the intro…';
    const result = await maker.make(given);
    if (number !== latest) return;
    showMessages(result.messages);
    if (!result.preview) {
      $('status').textContent = 'Not made: see the message beside the field.';
      $('downloads').hidden = true;
      $('note').textContent = '';
      return;
    }
    const paused = lastChange + PAUSE_MS - performance.now();
    previewTimer = setTimeout(() => showAndOffer(number, result), Math.max(0, paused));
  }).catch(failed);
}

function typed() {
  lastChange = performance.now();
  makeNow();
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
  for (const field of ['name', 'pages', 'scroller']) $(field).addEventListener('input', typed);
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
    maker = startMaker();
    siteFiles = await maker.load();
  } catch (error) {
    $('status').textContent = `The maker could not be loaded (${error.message}): reload the page.`;
    return;
  }
  listen();
  makeNow();
}

start();
