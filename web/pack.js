// The browser build's data package: every file of a run directory in one download, which the page
// unpacks into the program's file system. Browsers take about 5 ms a request here, so the run
// directory's hundred files one by one cost half a second of the start-up; one file costs a tenth.
//
// The format: a text head, "HEMORUNE-DATA 1\n", then "SIZE PATH\n" for each file (PATH relative,
// with "/" between folders), then "\n"; then the files' bytes, one after another in that order.
//
//   node web/pack.js DATA_DIR OUT     packs a run directory (its hiscore.txt and programs left out)
'use strict';
const fs = require('fs');
const path = require('path');

const magic = 'HEMORUNE-DATA 1\n';

// [{ name, bytes }] to one Buffer.
function writePack(entries) {
  const head = magic + entries.map((entry) => `${entry.bytes.length} ${entry.name}\n`).join('') + '\n';
  return Buffer.concat([Buffer.from(head, 'utf8'), ...entries.map((entry) => Buffer.from(entry.bytes))]);
}

// One package's bytes (a Uint8Array) to [{ name, bytes }]; null when they are not a package.
function readPack(bytes) {
  const decoder = new TextDecoder();
  if (decoder.decode(bytes.subarray(0, magic.length)) !== magic) return null;
  let at = magic.length;
  const entries = [];
  for (;;) {
    const end = bytes.indexOf(10, at);
    if (end < 0) return null;
    const line = decoder.decode(bytes.subarray(at, end));
    at = end + 1;
    if (line === '') break;
    const space = line.indexOf(' ');
    const size = Number(line.slice(0, space));
    if (space <= 0 || !Number.isSafeInteger(size) || size < 0) return null;
    entries.push({ name: line.slice(space + 1), size: size });
  }
  for (const entry of entries) {
    if (at + entry.size > bytes.length) return null;
    entry.bytes = bytes.subarray(at, at + entry.size);
    at += entry.size;
    delete entry.size;
  }
  return entries;
}

function filesUnder(dir, prefix) {
  const names = [];
  for (const item of fs.readdirSync(dir, { withFileTypes: true })) {
    const name = prefix + item.name;
    if (item.isDirectory()) {
      names.push(...filesUnder(path.join(dir, item.name), name + '/'));
    } else if (item.isFile() && !/^(hiscore\.txt|hemorune(-wide)?)$/.test(name)) {
      names.push(name);
    }
  }
  return names;
}

module.exports = { writePack, readPack };

if (require.main === module) {
  const [dir, out] = process.argv.slice(2);
  if (!dir || !out) {
    console.error('usage: node web/pack.js DATA_DIR OUT');
    process.exit(2);
  }
  const names = filesUnder(dir, '').sort();
  const pack = writePack(names.map((name) => ({ name: name, bytes: fs.readFileSync(path.join(dir, name)) })));
  fs.writeFileSync(out, pack);
  console.log(`${out}: ${names.length} files, ${pack.length} bytes`);
}
