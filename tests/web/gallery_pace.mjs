// A gallery GIF plays at the pace its file says in a real browser:
//   node gallery_pace.mjs DOCS_DIR [NAME]      (NAME.gif, starburst by default)
// Headless Chromium shows the GIF in an <img>; 1 s and 2 s after its first paint a screenshot of
// it must be the frame that the file's delays put at that moment. (A canvas cannot take the
// picture: drawing an animated <img> into one gives its first frame.) The <img> is at the GIF's
// own size, so that the screenshot equals a frame pixel for pixel. The animation's start is
// known only to a display frame and a screenshot takes a few display frames, so the frames the
// delays put between the moments just before and just after the screenshot count, and one
// either side (2 or 3 hundredths each); a GIF whose short delays the browser stretches to a
// tenth (the fault this guards against) is dozens of frames behind at 1 s.
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Chromium, decodePng, sleep } from './chromium.mjs';
import { serve } from './serve.mjs';

const [docs, name = 'starburst'] = process.argv.slice(2);
if (!docs) {
  console.error('usage: node gallery_pace.mjs DOCS_DIR [NAME]');
  process.exit(2);
}

// The delay of every frame in hundredths, from the file's graphic control extensions.
function gifDelays(file) {
  if (file.toString('latin1', 0, 3) !== 'GIF') throw new Error('not a GIF');
  const tableSize = (flags) => (flags & 0x80 ? 3 * (2 << (flags & 7)) : 0);
  const skipBlocks = (at) => {
    while (file[at]) at += file[at] + 1;
    return at + 1;
  };
  const delays = [];
  let delay = 0;
  let at = 13 + tableSize(file[10]);
  while (at < file.length && file[at] !== 0x3b) {
    if (file[at] === 0x21) {  // an extension
      if (file[at + 1] === 0xf9) delay = file.readUInt16LE(at + 4);
      at = skipBlocks(at + 2);
    } else if (file[at] === 0x2c) {  // an image: descriptor, colour table, LZW size, data
      at = skipBlocks(at + 10 + tableSize(file[at + 9]) + 1);
      delays.push(delay);
      delay = 0;
    } else {
      throw new Error(`unexpected byte ${file[at]} at ${at}`);
    }
  }
  return delays;
}

// The frame on the screen `ms` after the start, by the delays (the GIF loops).
function frameAt(delays, ms) {
  ms %= delays.reduce((sum, delay) => sum + delay, 0) * 10;
  let end = 0;
  for (let i = 0; i < delays.length; ++i) {
    end += delays[i] * 10;
    if (ms < end) return i;
  }
  return delays.length - 1;
}

// The GIF at its own size, and every frame of it as the browser's own decoder gives it.
const kPage = (gif) => `<!doctype html><meta charset="utf-8">
<style>body { margin: 0; background: #808080 }</style>
<script>
// The animation starts with the display frame that first paints the image.
window.show = async () => {
  const img = new Image();
  img.src = '${gif}';
  await img.decode();
  document.body.append(img);
  window.start = await new Promise((done) => requestAnimationFrame(done));
  return img.naturalWidth + 'x' + img.naturalHeight;
};
window.framePng = async (i) => {
  if (!window.decoder) {
    window.decoder = new ImageDecoder({ data: await (await fetch('${gif}')).arrayBuffer(), type: 'image/gif' });
    await window.decoder.tracks.ready;
  }
  const { image } = await window.decoder.decode({ frameIndex: i });
  const canvas = document.createElement('canvas');
  canvas.width = image.displayWidth;
  canvas.height = image.displayHeight;
  canvas.getContext('2d').drawImage(image, 0, 0);
  image.close();
  return canvas.toDataURL('image/png');
};
</script>`;

const gifFile = join(docs, `${name}.gif`);
let delays;
try {
  delays = gifDelays(readFileSync(gifFile));
} catch (e) {
  console.error(`gallery_pace: ${gifFile}: ${e.message}`);
  process.exit(1);
}
const work = mkdtempSync(join(tmpdir(), 'vgademos-gallery-pace-'));
copyFileSync(gifFile, join(work, `${name}.gif`));
writeFileSync(join(work, 'index.html'), kPage(`${name}.gif`));

let server;
let browser;
let ok = true;
try {
  server = await serve(work, 0);
  browser = await Chromium.launch();
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.until('typeof window.framePng === "function"', 10000, 'the page');
  const call = async (expression) => {
    const { result, exceptionDetails } = await page.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description || exceptionDetails.text);
    return result.value;
  };
  const [width, height] = (await call('window.show()')).split('x').map(Number);
  const since = async () => Number(await call('performance.now() - window.start'));
  // What the page shows now, and the moments just before and after it was taken.
  const shown = [];
  for (const ms of [1000, 2000]) {
    while (await since() < ms - 30) await sleep(10);
    while (await since() < ms) {}
    const before = await since();
    const { data } = await page.send('Page.captureScreenshot',
      { format: 'png', clip: { x: 0, y: 0, width, height, scale: 1 } });
    shown.push({ ms, before, after: await since(), shot: decodePng(Buffer.from(data, 'base64')) });
  }
  const frames = [];
  for (let i = 0; i < delays.length; ++i) {
    const url = await call(`window.framePng(${i})`);
    frames.push(decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')));
  }
  const differing = (shot, frame) => {
    let count = 0;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) if (shot.rgb(x, y).join() !== frame.rgb(x, y).join()) ++count;
    }
    return count;
  };
  for (const { ms, before, after, shot } of shown) {
    const counts = frames.map((frame) => differing(shot, frame));
    // The frames the delays put between the two moments, and one either side.
    const first = Math.max(0, frameAt(delays, before) - 1);
    const last = Math.min(delays.length - 1, frameAt(delays, after) + 1);
    // A picture the GIF shows more than once counts as any of its frames.
    const same = counts.flatMap((count, i) => (count === 0 ? [i] : []));
    const good = same.some((i) => i >= first && i <= last);
    const found = same.length ? `frame ${same.join(', ')}` :
      `no frame (the nearest, ${counts.indexOf(Math.min(...counts))}, ${Math.min(...counts)} pixels off)`;
    console.log(`${good ? 'ok' : 'FAILED'}: ${name}.gif at ${ms / 1000} s (taken between ` +
      `${before.toFixed(0)} and ${after.toFixed(0)} ms): ${found} of ${delays.length}; ` +
      `by the file's delays ${first} to ${last}, one either side included`);
    ok &&= good;
  }
} catch (e) {
  console.log(`FAILED: ${e.message}`);
  ok = false;
} finally {
  if (browser) await browser.close();
  if (server) server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(ok ? 0 : 1);
