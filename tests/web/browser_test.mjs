// The pages in a real browser: node browser_test.mjs SITE_DIR NATIVE_BIN_DIR [--cpu SECONDS]
// Headless Chromium opens the served pages of starburst and maze; the screenshots must show the
// pictures the headless build draws, key presses must reach the programs (F1 and the Esc that
// releases a captured mouse must not), and the canvas must grow with a large page.
// VGADEMOS_WEB_SHOT=FILE.png keeps a screenshot of the large page. With --cpu it
// instead reports the browser's CPU while starburst runs, beside a bare page that only paints a
// canvas at every animation frame.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { check, expect, inBrowser, summary } from './checks.mjs';
import { decodePng, sleep } from './chromium.mjs';

const [site, bin, ...rest] = process.argv.slice(2);
if (!site || !bin) {
  console.error('usage: node browser_test.mjs SITE_DIR NATIVE_BIN_DIR [--cpu SECONDS]');
  process.exit(2);
}
const cpuSeconds = rest[0] === '--cpu' ? Number(rest[1] || 10) : 0;
const work = mkdtempSync(join(tmpdir(), 'vgademos-web-'));

// The picture the headless build presents at `seconds`, after the script's input.
function headlessFrame(program, seconds, script = '', options = []) {
  const scriptFile = join(work, `${program}.script`);
  const shot = join(work, `${program}-${seconds}.png`);
  writeFileSync(scriptFile, script);
  execFileSync(join(bin, program), ['--headless', '--script', scriptFile, '--until', String(seconds + 0.1),
    '--shot', `${seconds}=${shot}`, ...options], { stdio: ['ignore', 'ignore', 'inherit'] });
  return decodePng(readFileSync(shot));
}

// The screenshot sampled at the centre of each of the frame's pixels, as the canvas scales it.
function sampled(screenshot, width, height) {
  return (x, y) => screenshot.rgb(Math.floor((x + 0.5) * screenshot.width / width),
    Math.floor((y + 0.5) * screenshot.height / height));
}

const key = (rgb) => rgb.join(',');

// Pixels where the screenshot differs from the frame.
function differences(screenshot, frame) {
  const at = sampled(screenshot, frame.width, frame.height);
  let count = 0;
  let first = '';
  for (let y = 0; y < frame.height; ++y) {
    for (let x = 0; x < frame.width; ++x) {
      if (key(at(x, y)) !== key(frame.rgb(x, y))) {
        if (!count) first = `first at ${x},${y}: ${key(at(x, y))} instead of ${key(frame.rgb(x, y))}`;
        ++count;
      }
    }
  }
  return { count, first };
}

// The browser's maths library rounds a few sines and cosines differently from the native one,
// which moves the odd wall edge by a pixel; a different picture differs almost everywhere.
const kMaxDiffering = 0.01;

function expectSamePicture(screenshot, frame, other = null) {
  const total = frame.width * frame.height;
  const { count, first } = differences(screenshot, frame);
  expect(count <= total * kMaxDiffering, `${count} of ${total} pixels differ (${first})`);
  if (other) {
    const { count: otherCount } = differences(screenshot, other);
    expect(otherCount > 10 * Math.max(count, total * kMaxDiffering / 10),
      `the picture is nearly the one before the key (${otherCount} pixels differ)`);
  }
}

const framesShown = 'window.Module && Module.vgaPage && Module.vgaPage.frames';

async function starburst(page, base) {
  await page.goto(`${base}/starburst.html`);
  await page.until(`${framesShown} > 35`, 20000, 'starburst to show its frames');
  await check('starburst presents a new picture at every retrace, in real time', async () => {
    const before = await page.evaluate(framesShown);
    await sleep(1000);
    const shown = (await page.evaluate(framesShown)) - before;
    // 70 a second on a PC; a loaded machine may drop some, a runaway clock would show more.
    expect(shown >= 30 && shown <= 75, `${shown} frames in one second`);
  });
  await check('the starburst screenshot shows its particles in its palette colours', async () => {
    const reference = headlessFrame('starburst', 2);
    const colours = new Set(reference.palette.map(key));
    const screenshot = await page.shoot('#canvas');
    const at = sampled(screenshot, reference.width, reference.height);
    let lit = 0;
    const seen = new Set();
    for (let y = 0; y < reference.height; ++y) {
      for (let x = 0; x < reference.width; ++x) {
        const c = key(at(x, y));
        expect(colours.has(c), `colour ${c} at ${x},${y} is not in the palette`);
        if (c !== '0,0,0') ++lit;
        seen.add(c);
      }
    }
    expect(lit >= 150 && seen.size >= 4, `${lit} lit pixels in ${seen.size} colours`);
  });
  await check('F1 shows the keys over the picture until F1 or Esc, and neither reaches the program', async () => {
    const shown = 'Module.vgaPage.helpShown';
    for (const [code, keyName, keyCode] of [['F1', 'F1', 112], ['Escape', 'Escape', 27]]) {
      await page.press('F1', 'F1', 112);
      await page.until(shown, 2000, 'the help to show');
      const text = await page.evaluate("document.getElementById('help').innerText");
      const keys = await page.evaluate('Module.about.keys');
      expect(keys && text.includes(keys), `the help says "${text}", not the keys "${keys}"`);
      expect(text.includes('Alt+Enter') && text.includes('Pause'), `no page keys in "${text}"`);
      await page.press(code, keyName, keyCode);
      await page.until(`!${shown}`, 2000, `${code} to close the help`);
    }
    await sleep(300);
    const ended = await page.evaluate('document.body.dataset.ended');
    expect(!ended, `starburst ended: "${ended}"`);
  });
  await check('a key ends starburst and the page offers to start again', async () => {
    await page.press('KeyA', 'a', 65);
    const ended = await page.until('document.body.dataset.ended', 5000, 'the program to end');
    expect(ended === 'ended', `the page says "${ended}"`);
    const button = await page.evaluate("document.getElementById('stop').textContent");
    expect(button === 'Start again', `the button says "${button}"`);
  });
}

async function maze(page, base) {
  await page.goto(`${base}/maze.html`);
  await page.until(`${framesShown} > 0`, 20000, 'maze to show a picture');
  // The maze draws nothing new until it gets input.
  await sleep(500);
  const start = headlessFrame('maze', 1);
  await check('the maze screenshot is the headless build\'s picture', async () => {
    expectSamePicture(await page.shoot('#canvas'), start);
  });
  await check('the right arrow turns the maze view as it does headless', async () => {
    const before = await page.evaluate(framesShown);
    await page.press('ArrowRight', 'ArrowRight', 39);
    await page.until(`${framesShown} > ${before}`, 5000, 'a new picture');
    await sleep(300);
    expectSamePicture(await page.shoot('#canvas'), headlessFrame('maze', 1, '0.5 key Right\n'), start);
  });
  await check('the maze page lists its keys and says where the first Esc goes', async () => {
    const keys = await page.evaluate("document.querySelector('#about .program-keys').textContent");
    expect(keys.includes('Esc ends') && keys.includes('Left/Right turn'), `the keys say "${keys}"`);
    const note = await page.evaluate("(e => e.hidden ? '' : e.textContent)(document.querySelector('#about .mouse-note'))");
    expect(note.includes('first Esc') && note.includes('second Esc'), `the note says "${note}"`);
  });
  await check('with the mouse captured the first Esc releases it and the second ends maze', async () => {
    const rect = JSON.parse(await page.evaluate("JSON.stringify(document.getElementById('canvas').getBoundingClientRect())"));
    const at = { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2, button: 'left', clickCount: 1 };
    await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
    await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
    const lockedNow = "document.pointerLockElement === document.getElementById('canvas')";
    await page.until(lockedNow, 5000, 'the pointer to be captured');
    await page.press('Escape', 'Escape', 27);
    await page.until(`!(${lockedNow})`, 2000, 'the first Esc to release the pointer');
    await sleep(500);
    let ended = await page.evaluate('document.body.dataset.ended');
    expect(!ended, `the first Esc reached maze: "${ended}"`);
    await page.press('Escape', 'Escape', 27);
    ended = await page.until('document.body.dataset.ended', 5000, 'the second Esc to end maze');
    expect(ended === 'ended', `the page says "${ended}"`);
  });
}

// page.html?plain: the program runs with --plain and shows what it shows headless with it.
async function plainPage(page, base) {
  await page.goto(`${base}/maze.html?plain`);
  await page.until(`${framesShown} > 0`, 20000, 'maze to show a picture under ?plain');
  await check('maze.html?plain runs maze with --plain, and it shows its headless picture', async () => {
    const args = await page.evaluate('JSON.stringify(Module.vgaPage.args)');
    expect(args === '["maze","--plain"]', `the program's command line is ${args}`);
    await sleep(500);
    const ended = await page.evaluate('document.body.dataset.ended');
    expect(!ended, `maze ended: "${ended}"`);
    expectSamePicture(await page.shoot('#canvas'), headlessFrame('maze', 1, '', ['--plain']));
  });
}

// A large window: the canvas fills the page's width or height at 4:3, with crisp pixels.
async function largePage(page, base) {
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1920, height: 1200, deviceScaleFactor: 1, mobile: false });
  await page.goto(`${base}/maze.html`);
  await page.until(`${framesShown} > 0`, 20000, 'maze to show a picture');
  await check('on a large page the canvas grows at 4:3 with crisp pixels', async () => {
    const { width, height, rendering } = JSON.parse(await page.evaluate(
      "(c => JSON.stringify({ width: c.getBoundingClientRect().width, height: c.getBoundingClientRect().height, " +
      "rendering: getComputedStyle(c).imageRendering }))(document.getElementById('canvas'))"));
    expect(width >= 1200 && Math.abs(width * 3 / 4 - height) <= 1, `the canvas is ${width} x ${height}`);
    expect(rendering === 'pixelated', `image-rendering: ${rendering}`);
    await sleep(300);
    const screenshot = await page.shoot('#canvas');
    if (process.env.VGADEMOS_WEB_SHOT) {
      const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
      writeFileSync(process.env.VGADEMOS_WEB_SHOT, Buffer.from(data, 'base64'));
    }
    expectSamePicture(screenshot, headlessFrame('maze', 1));
  });
}

// CPU time of a process and its descendants, in seconds (Linux /proc).
function cpuOfTree(root) {
  const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  const children = new Map();
  const times = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {}
  }
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    total += times.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

// Wake-ups of the pages' main threads: the voluntary context switches of every renderer
// process's first thread, under the browser's process `root` (Linux /proc).
function rendererWakeups(root) {
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) {
        const status = readFileSync(`/proc/${pid}/task/${pid}/status`, 'utf8');
        total += Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]);
      }
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const children = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
        if (children) stack.push(...children.split(' ').map(Number));
      }
    } catch {}
  }
  return total;
}

// The least a page can do to show such a picture: a 320 x 200 canvas at the program page's size,
// a few hundred of its pixels changed and the canvas painted at every animation frame.
const barePage = 'data:text/html,' + encodeURIComponent(`<!doctype html><body style="margin:0;padding:16px">
<div style="width:640px;aspect-ratio:4/3;background:#000;display:flex;align-items:center">
<canvas id="canvas" width="320" height="200" style="width:100%;aspect-ratio:4/3;image-rendering:pixelated"></canvas></div>
<script>
  const context = document.getElementById('canvas').getContext('2d', { alpha: false });
  const image = context.createImageData(320, 200);
  const pixels = new Uint32Array(image.data.buffer);
  window.frames = 0;
  let seed = 1;
  const paint = () => {
    for (let i = 0; i < 650; ++i) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      pixels[seed % pixels.length] = 0xFF000000 | seed;
    }
    context.putImageData(image, 0, 0);
    ++window.frames;
    requestAnimationFrame(paint);
  };
  requestAnimationFrame(paint);
</script>`);

// The browser's CPU (all its processes) over cpuSeconds, and the pictures shown a second.
async function measure(browser, page, url, shown, what) {
  await page.goto(url);
  await page.until(`${shown} > 35`, 20000, what);
  await sleep(2000);
  await page.send('Performance.enable');
  // The page's main thread alone: its busy time (TaskDuration) by the browser's own count.
  const busy = async () => (await page.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const busyBefore = await busy();
  const start = cpuOfTree(browser.child.pid);
  const wakeupsBefore = rendererWakeups(browser.child.pid);
  const framesBefore = await page.evaluate(shown);
  await sleep(cpuSeconds * 1000);
  const used = cpuOfTree(browser.child.pid) - start;
  const wakeups = rendererWakeups(browser.child.pid) - wakeupsBefore;
  const frames = (await page.evaluate(shown)) - framesBefore;
  const mainThread = (await busy()) - busyBefore;
  await page.goto('about:blank');
  return { cpu: 100 * used / cpuSeconds, rate: frames / cpuSeconds, wakeups: wakeups / cpuSeconds,
    main: 100 * mainThread / cpuSeconds };
}

// starburst's page and the bare page in turns, twice each: the host's other work moves both.
async function cpu(browser, page, base) {
  for (let round = 1; round <= 2; ++round) {
    const program = await measure(browser, page, `${base}/starburst.html`, framesShown, 'starburst to show its frames');
    const bare = await measure(browser, page, barePage, 'window.frames', 'the bare page to paint');
    console.log(`headless Chromium, ${cpuSeconds} s each, all browser processes: starburst ` +
      `${program.cpu.toFixed(1)} % of one core (${program.rate.toFixed(1)} pictures, ${program.wakeups.toFixed(0)} ` +
      `wake-ups of the pages' threads a second; the page's main thread busy ${program.main.toFixed(1)} %), bare canvas ` +
      `${bare.cpu.toFixed(1)} % (${bare.rate.toFixed(1)} paints, ${bare.wakeups.toFixed(0)} wake-ups a second; ` +
      `main thread ${bare.main.toFixed(1)} %): ${(program.cpu / bare.cpu).toFixed(2)} times`);
  }
}

// The index and a program's page name an icon that the site serves, so that the browser asks
// for no missing favicon.ico.
async function icons(page, base) {
  for (const name of ['index', 'starburst']) {
    await page.goto(`${base}/${name}.html`);
    await page.until(`document.readyState === 'complete'`, 20000, `the ${name} page to load`);
    await check(`the ${name} page's icon is served`, async () => {
      const status = await page.evaluate(`(() => {
        const link = document.querySelector('link[rel=icon]');
        if (!link) return 'no icon link';
        const request = new XMLHttpRequest();
        request.open('GET', link.href, false);
        request.send();
        return request.status;
      })()`);
      expect(status === 200, `the icon: ${status}`);
    });
  }
}

try {
  await inBrowser(site, {}, async (browser, base) => {
    if (cpuSeconds) {
      await cpu(browser, await browser.newPage(), base);
    } else {
      await starburst(await browser.newPage(), base);
      await maze(await browser.newPage(), base);
      await plainPage(await browser.newPage(), base);
      await largePage(await browser.newPage(), base);
      await icons(await browser.newPage(), base);
      summary('browser');
    }
  });
} finally {
  rmSync(work, { recursive: true, force: true });
}
