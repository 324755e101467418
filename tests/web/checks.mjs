// What the browser tests share beside the browser itself: named checks, each printing ok or
// FAILED with its reason while the run goes on, and a run of them against a served site.
import { Chromium } from './chromium.mjs';
import { serve } from './serve.mjs';

export const results = [];

export async function check(name, body) {
  try {
    await body();
    results.push(true);
    console.log(`ok: ${name}`);
  } catch (e) {
    results.push(false);
    console.log(`FAILED: ${name}: ${e.message}`);
  }
}

export const expect = (condition, message) => {
  if (!condition) throw new Error(message);
};

// The checks so far as a line and the exit code.
export function summary(what) {
  const failed = results.filter((ok) => !ok).length;
  console.log(`${what}: ${results.length - failed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

// Serves `site`, starts the browser (with `options`) and runs body(browser, base URL); a failure
// outside the checks fails the run with the browser's last lines.
export async function inBrowser(site, options, body) {
  let browser = null;
  let server = null;
  try {
    server = await serve(site, 0);
    browser = await Chromium.launch(options);
    await body(browser, `http://127.0.0.1:${server.address().port}`);
  } catch (e) {
    console.log(`FAILED: ${e.message}`);
    if (browser) console.log(browser.stderr.split('\n').slice(-5).join('\n'));
    process.exitCode = 1;
  } finally {
    if (browser) await browser.close();
    if (server) server.close();
  }
}
