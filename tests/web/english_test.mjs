// Every line the programs print in German has its English on the page: node english_test.mjs
// NATIVE_BIN_DIR runs the programs that print (bounce to its end, and without a mouse maze, ring
// and cloud) and looks each line up in the page's table.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [bin] = process.argv.slice(2);
if (!bin) {
  console.error('usage: node english_test.mjs NATIVE_BIN_DIR');
  process.exit(2);
}
const Module = {};
const table = join(dirname(fileURLToPath(import.meta.url)), '../../platform/frontend/web/english.js');
new Function('Module', readFileSync(table, 'utf8'))(Module);

const work = mkdtempSync(join(tmpdir(), 'vgademos-english-'));
writeFileSync(join(work, 'esc'), '10 key Esc\n');
const runs = [
  ['bounce', '--script', join(work, 'esc'), '--until', '30'],
  ['maze', '--no-mouse', '--until', '0.5'],
  ['ring', '--no-mouse', '--until', '0.5'],
  ['cloud', '--no-mouse', '--until', '0.5'],
];
let failed = 0, lines = 0;
for (const [program, ...args] of runs) {
  const out = execFileSync(join(bin, program), ['--headless', ...args], { encoding: 'utf8' });
  for (const line of out.split('\n').filter((l) => l !== '')) {
    ++lines;
    const english = Module.english.find(([pattern]) => pattern.test(line));
    if (english) {
      console.log(`${program}: ${line} -> ${line.replace(english[0], english[1])}`);
    } else {
      console.log(`FAIL ${program}: no English for "${line}"`);
      ++failed;
    }
  }
}
rmSync(work, { recursive: true, force: true });
if (lines < 5) {
  console.log(`FAIL only ${lines} lines printed`);
  failed = 1;
}
process.exit(failed ? 1 : 0);
