// A .zip of files stored as they are (no compression): the local headers, the central
// directory and its end record, with each file's CRC-32. Every file dates from 1980-01-01, so
// that the same files give the same bytes.
'use strict';

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

const DOS_DATE_1980_01_01 = (1 << 5) | 1;
const VERSION_NEEDED = 10;  // 1.0: stored files
const UTF8_NAMES = 1 << 11;

// The record of FIELDS ([bytes, value] pairs, little-endian), followed by TAIL.
function record(fields, tail) {
  const head = fields.reduce((size, [bytes]) => size + bytes, 0);
  const out = new Uint8Array(head + tail.length);
  const view = new DataView(out.buffer);
  let at = 0;
  for (const [bytes, value] of fields) {
    if (bytes === 2) view.setUint16(at, value, true);
    else view.setUint32(at, value, true);
    at += bytes;
  }
  out.set(tail, head);
  return out;
}

// FILES: {path: bytes}, paths with '/' between folders. Returns the archive as a Blob.
function zipFiles(files) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [file, bytes] of Object.entries(files)) {
    const name = new TextEncoder().encode(file);
    const crc = crc32(bytes);
    const common = [[2, VERSION_NEEDED], [2, UTF8_NAMES], [2, 0], [2, 0], [2, DOS_DATE_1980_01_01],
                    [4, crc], [4, bytes.length], [4, bytes.length], [2, name.length], [2, 0]];
    const local = record([[4, 0x04034B50], ...common], name);
    parts.push(local, bytes);
    central.push(record([[4, 0x02014B50], [2, VERSION_NEEDED], ...common, [2, 0], [2, 0], [2, 0],
                         [4, 0], [4, offset]], name));
    offset += local.length + bytes.length;
  }
  const directorySize = central.reduce((size, entry) => size + entry.length, 0);
  const count = central.length;
  const end = record([[4, 0x06054B50], [2, 0], [2, 0], [2, count], [2, count], [4, directorySize],
                      [4, offset], [2, 0]], new Uint8Array(0));
  return new Blob([...parts, ...central, end]);
}

if (typeof module !== 'undefined') module.exports = {zipFiles, crc32};
