// The page's inspector in a real browser: node inspector_test.mjs SITE_DIR NATIVE_BIN_DIR
// Headless Chromium opens starburst's page and its inspector; the swatches must carry their
// numbers and the palette the headless build's snapshot holds, the registers starburst's mode
// 13h and its two banks; paused, the machine must stand still, and each step must go on by one
// vertical retrace, its new picture in the other bank; the pace buttons and keys must slow the clock down
// without the keys reaching the program (any key ends starburst).
// Opened as starburst.html?inspect&pace=1/4&pause, the page must show the panel, the pace at a
// quarter and stand still on its first picture.
// VGADEMOS_INSPECTOR_SHOT=FILE.png keeps a screenshot of the page with the inspector open.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { check, expect, inBrowser, summary } from './checks.mjs';
import { sleep } from './chromium.mjs';

const [site, bin] = process.argv.slice(2);
if (!site || !bin) {
  console.error('usage: node inspector_test.mjs SITE_DIR NATIVE_BIN_DIR');
  process.exit(2);
}
const work = mkdtempSync(join(tmpdir(), 'vgademos-inspector-'));

// The snapshot the headless build writes at `seconds`.
function headlessSnapshot(program, seconds) {
  const file = join(work, `${program}-${seconds}.json`);
  execFileSync(join(bin, program), ['--headless', '--until', String(seconds + 0.1), '--inspect', `${seconds}=${file}`],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  return JSON.parse(readFileSync(file, 'utf8'));
}

const level8 = (c) => Math.floor((c * 255 + 31) / 63);

const kRetraceSeconds = 1 / 70.086;  // mode 13h's refresh
const framesShown = 'Module.vgaPage.frames';
const snapshotTime = 'Module.vgaInspector.snapshot.time';
const shownBank = "document.querySelector('#inspect-pages canvas.shown').dataset.name";
const status = "document.getElementById('status').textContent";
const click = (selector) => `document.querySelector(${JSON.stringify(selector)}).click()`;

async function starburst(page, base) {
  await page.goto(`${base}/starburst.html`);
  await page.until(`${framesShown} > 35`, 20000, 'starburst to show its frames');
  await page.evaluate(click('#inspect'));
  await page.until('Module.vgaInspector.open', 5000, 'the inspector to open');

  await check('the swatches carry their numbers and the palette of the headless snapshot', async () => {
    const palette = headlessSnapshot('starburst', 0.5).palette.entries;
    const swatches = JSON.parse(await page.evaluate(
      "JSON.stringify([...document.querySelectorAll('#inspect-palette .swatch')].map(s => [s.textContent, getComputedStyle(s).backgroundColor]))"));
    expect(swatches.length === 256, `${swatches.length} swatches`);
    swatches.forEach(([number, colour], i) => {
      const [r, g, b] = palette[i].map(level8);
      expect(number === i.toString(16).toUpperCase().padStart(2, '0'), `swatch ${i} says "${number}"`);
      expect(colour === `rgb(${r}, ${g}, ${b})`, `swatch ${i} is ${colour}, not entry ${i}'s ${palette[i]}`);
    });
    // Entry 64 starts the red ramp: a click shows its numbers.
    await page.evaluate(click('#inspect-palette .swatch[data-entry="64"]'));
    const entry = await page.evaluate("document.getElementById('inspect-entry').textContent");
    const [r, g, b] = palette[64];
    expect(entry.startsWith(`entry 40h = 64: red ${r}, green ${g}, blue ${b}`), `the entry line says "${entry}"`);
  });

  await check('the registers show mode 13h, chained, with two pages in banks 0 and 1', async () => {
    const fields = await page.evaluate("document.getElementById('inspect-fields').innerText");
    expect(fields.includes('13h 320x200 256 colours, chained'), `the fields say "${fields}"`);
    const memoryMode = await page.evaluate(
      "[...document.querySelectorAll('#inspect-registers tr')].find(r => r.innerText.includes('Memory mode')).querySelector('.value').textContent");
    expect(memoryMode === '0E', `sequencer 04h reads ${memoryMode}`);
    const names = await page.evaluate("[...document.querySelectorAll('#inspect-pages canvas')].map(c => c.dataset.name).join(',')");
    expect(names === 'bank 0,bank 1,bank 2,bank 3', `the pages are ${names}`);
    // The display start and the bank shown agree; starburst writes only the write bank. Both are
    // read at once: the panel is redrawn between two evaluations and starburst flips every retrace.
    const [start, shown] = JSON.parse(await page.evaluate(
      `JSON.stringify([document.querySelector('[data-field=display_start]').textContent, ${shownBank}])`));
    expect((start === '00000h' && shown === 'bank 0') || (start === '04000h' && shown === 'bank 1'),
      `display start ${start} with ${shown} shown`);
    const bank = await page.evaluate("document.querySelector('[data-field=bank]').textContent");
    expect(/^read 0, write [01]$/.test(bank), `the bank register says "${bank}"`);
  });

  await check('paused the machine stands still, and each step goes on one retrace and flips the page', async () => {
    await page.evaluate(click('#inspect-pause'));
    await page.until(`${status}.includes('paused')`, 5000, 'the page to say paused');
    await sleep(300);
    const time = await page.evaluate(snapshotTime);
    const frames = await page.evaluate(framesShown);
    await sleep(700);
    expect(await page.evaluate(snapshotTime) === time, 'the snapshot moved on while paused');
    expect(await page.evaluate(framesShown) === frames, 'new pictures while paused');
    const stepOnce = async (before) => {
      await page.evaluate(click('#inspect-step'));
      const after = await page.until(`${snapshotTime} !== ${before.time} && ${snapshotTime}`, 5000, 'the step');
      await sleep(100);  // its picture painted
      return { time: after, bank: await page.evaluate(shownBank), frames: await page.evaluate(framesShown) };
    };
    // Each step ends at the first pause after its retrace, which lies a little after it.
    try {
      let before = { time };
      for (let i = 0; i < 2; ++i) before = await stepOnce(before);
      let pictures = 0;
      for (let stepNumber = 1; stepNumber <= 4; ++stepNumber) {
        const after = await stepOnce(before);
        const retraces = (after.time - before.time) / kRetraceSeconds;
        expect(retraces > 0.5 && retraces < 1.5, `step ${stepNumber} went on ${retraces.toFixed(3)} retraces`);
        const shown = after.frames - before.frames;
        expect(shown <= 1, `step ${stepNumber} showed ${shown} new pictures`);
        // starburst flips at every retrace: a new picture is the other bank.
        expect((after.bank !== before.bank) === (shown === 1), `step ${stepNumber}: ${shown} new pictures, ${after.bank} shown`);
        expect(await page.evaluate(`${status}.includes('paused')`), 'the step did not pause again');
        pictures += shown;
        before = after;
      }
      expect(pictures >= 3, `4 steps showed ${pictures} new pictures`);
    } finally {
      await page.evaluate(click('#inspect-pause'));
      await page.until(`!${status}.includes('paused')`, 5000, 'the page to say running');
    }
  });

  await check('the pace buttons and Ctrl+F8/F9 slow the clock down, and the keys do not end starburst', async () => {
    await page.evaluate(click('.pace[data-pace="1"]'));
    await page.until(`${status}.includes('1/4 speed')`, 5000, 'the page to say 1/4 speed');
    const current = await page.evaluate("document.querySelector('.pace.current').textContent");
    expect(current === '1/4', `the pace marked is ${current}`);
    await sleep(500);
    const frames = await page.evaluate(framesShown);
    await sleep(2000);
    const rate = ((await page.evaluate(framesShown)) - frames) / 2;
    // 70 a second at real time; at a quarter 17.5.
    expect(rate >= 10 && rate <= 25, `${rate} pictures a second at 1/4 speed`);
    const ctrl = async (code, keyCode) => {
      const base = { code, key: code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers: 2 };
      await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...base });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
    };
    await ctrl('F8', 119);
    await page.until(`${status}.includes('1/8 speed')`, 5000, 'Ctrl+F8 to make it 1/8 speed');
    for (let i = 0; i < 3; ++i) await ctrl('F9', 120);
    await page.until(`!${status}.includes('speed')`, 5000, 'three Ctrl+F9 to make it real time');
    await sleep(300);
    const ended = await page.evaluate('document.body.dataset.ended');
    expect(!ended, `starburst ended: "${ended}"`);
  });

  if (process.env.VGADEMOS_INSPECTOR_SHOT) {
    await page.evaluate(click('#inspect-palette .swatch[data-entry="190"]'));
    await sleep(300);
    const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(process.env.VGADEMOS_INSPECTOR_SHOT, Buffer.from(data, 'base64'));
  }

  await check('the Inspector button closes it again', async () => {
    await page.evaluate(click('#inspect'));
    await page.until('!Module.vgaInspector.open', 5000, 'the inspector to close');
  });
}

// What the inspector's buttons set, from the page's address.
async function fromAddress(page, base) {
  await page.goto(`${base}/starburst.html?inspect&pace=1/4&pause`);
  await check('?inspect&pace=1/4&pause opens the panel at a quarter pace and stands still', async () => {
    await page.until('Module.vgaInspector.open', 20000, 'the inspector to open');
    await page.until(`${status}.includes('paused')`, 20000, 'the page to say paused');
    expect(await page.evaluate(`${status}.includes('1/4 speed')`), `the page says "${await page.evaluate(status)}"`);
    const current = await page.evaluate("document.querySelector('.pace.current').textContent");
    expect(current === '1/4', `the pace marked is ${current}`);
    expect(await page.evaluate(`${framesShown} > 0`), 'paused before the first picture');
    await sleep(300);
    const time = await page.evaluate(snapshotTime);
    const frames = await page.evaluate(framesShown);
    await sleep(1000);
    expect(await page.evaluate(snapshotTime) === time, 'the snapshot moved on while paused');
    expect(await page.evaluate(framesShown) === frames, 'new pictures while paused');
  });
}

try {
  await inBrowser(site, { width: 1500, height: 1000 }, async (browser, base) => {
    await starburst(await browser.newPage(), base);
    await fromAddress(await browser.newPage(), base);
    summary('browser inspector');
  });
} finally {
  rmSync(work, { recursive: true, force: true });
}
