// Drives a packed game's page in Debian's Chromium (headless, software WebGL) for the web
// tests: reads one JSON job on standard input, prints one JSON result on standard output.
//   job: { url, viewport: {width, height}, env: {NAME: VALUE}, audio: true|false,
//          steps: [ {click: SELECTOR} | {waitState: [STATES]} | {waitOutput: REGEXP}
//                 | {key: KEY, action: "press"|"down"|"up"} | {mouse: {x, y, action}}
//                 | {screenshot: PATH} | {readFile: PATH_IN_PAGE, to: PATH} | {audioWindow: MS}
//                 | {evaluate: EXPRESSION, as: NAME} ] , timeout: MS }
//   result: { page, requests, pageErrors, values, audio, failed }
// A job {jobs: [JOB, ...]} plays each page in turn in one browser and prints their results.
// Every wait is for a condition, bounded by the job's timeout.
'use strict';
const fs = require('fs');
const chromium = require('./chromium');

// Every node that reaches a context's output also feeds an analyser; the page's recorder
// keeps the loudness (RMS) of what is really played, about every 20 ms.
function tapAudio() {
  const connect = AudioNode.prototype.connect;
  const taps = new Map();
  window.nimbrelAudio = [];
  AudioNode.prototype.connect = function(target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      const context = target.context;
      let analyser = taps.get(context);
      if (!analyser) {
        analyser = context.createAnalyser();
        analyser.fftSize = 2048;
        taps.set(context, analyser);
        const samples = new Float32Array(analyser.fftSize);
        setInterval(() => {
          analyser.getFloatTimeDomainData(samples);
          let sum = 0;
          for (const s of samples) sum += s * s;
          window.nimbrelAudio.push({ t: performance.now(), rms: Math.sqrt(sum / samples.length) });
        }, 20);
      }
      connect.call(this, analyser);
    }
    return result;
  };
}

async function runJob(browser, job) {
  const timeout = job.timeout || 60000;
  const result = { requests: [], pageErrors: [], values: {}, failed: null };
  const page = await browser.newPage({ viewport: job.viewport || { width: 800, height: 600 } });
  try {
    page.setDefaultTimeout(timeout);
    page.on('request', request => result.requests.push(request.url()));
    page.on('pageerror', error => result.pageErrors.push(String(error && error.message)));
    if (job.env) await page.addInitScript(env => { window.nimbrelEnvironment = env; }, job.env);
    if (job.audio) await page.addInitScript(tapAudio);
    await page.goto(job.url);
    await page.waitForFunction(() => window.nimbrelPage && window.nimbrelPage.state !== 'loading');
    for (const step of job.steps || []) {
      if (step.click) {
        await page.click(step.click);
      } else if (step.waitState) {
        await page.waitForFunction(states => states.includes(window.nimbrelPage.state), step.waitState);
      } else if (step.waitOutput) {
        await page.waitForFunction(pattern => {
          const re = new RegExp(pattern);
          return window.nimbrelPage.output.some(line => re.test(line)) || window.nimbrelPage.state !== 'running';
        }, step.waitOutput);
      } else if (step.key) {
        const keyboard = page.keyboard;
        if (step.action === 'down') await keyboard.down(step.key);
        else if (step.action === 'up') await keyboard.up(step.key);
        else await keyboard.press(step.key);
      } else if (step.mouse) {
        const m = step.mouse;
        if (m.action === 'move') await page.mouse.move(m.x, m.y);
        else if (m.action === 'down') { await page.mouse.move(m.x, m.y); await page.mouse.down({ button: m.button || 'left' }); }
        else if (m.action === 'up') { await page.mouse.move(m.x, m.y); await page.mouse.up({ button: m.button || 'left' }); }
      } else if (step.screenshot) {
        await page.screenshot({ path: step.screenshot });
      } else if (step.readFile) {
        const bytes = await page.evaluate(file => Array.from(Module.FS.readFile(file)), step.readFile);
        fs.writeFileSync(step.to, Buffer.from(bytes));
      } else if (step.evaluate) {
        result.values[step.as] = await page.evaluate(step.evaluate);
      }
    }
  } catch (error) {
    result.failed = String(error && error.stack || error);
  }
  try {
    result.page = await page.evaluate(() => window.nimbrelPage);
    if (job.audio) result.audio = await page.evaluate(() => window.nimbrelAudio);
    result.dom = await page.evaluate(() => ({
      reportHidden: document.getElementById('report').hidden,
      reportTitle: document.getElementById('report-title').textContent,
      reportText: document.getElementById('report-text').textContent,
      playHidden: document.getElementById('play').hidden,
      title: document.title
    }));
  } catch (error) {
    result.failed = result.failed || String(error && error.stack || error);
  }
  await page.close();
  return result;
}

async function main() {
  const job = JSON.parse(fs.readFileSync(0, 'utf8'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  if (job.autoplay || (job.jobs || []).some(j => j.autoplay)) args.push('--autoplay-policy=no-user-gesture-required');
  const browser = await chromium.launch({ executablePath: process.env.NIMBREL_CHROMIUM || 'chromium', args });
  let output;
  try {
    if (job.jobs) {
      output = [];
      for (const one of job.jobs) output.push(await runJob(browser, one));
    } else {
      output = await runJob(browser, job);
    }
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(output));
}

main().catch(error => { console.error(error); process.exit(1); });
