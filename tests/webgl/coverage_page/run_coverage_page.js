// Serves the coverage page's folder on 127.0.0.1, opens it in headless Chromium (software
// WebGL) and passes on what the page prints; exits 0 when every scene passed.
//   node run_coverage_page.js PAGE_DIR
const http = require('http');
const fs = require('fs');
const path = require('path');
const chromium = require('../../web/chromium');

const dir = process.argv[2];
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const file = path.join(dir, path.normalize(decodeURIComponent(req.url.split('?')[0])).replace(/^(\.\.[/\\])+/, ''));
  fs.readFile(file === path.join(dir, '/') ? path.join(dir, 'index.html') : file, (err, data) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(data);
  });
});

server.listen(0, '127.0.0.1', async () => {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || 'chromium',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
  let status = 1;
  try {
    const page = await browser.newPage();
    const done = new Promise((resolve) => {
      page.on('console', (message) => {
        const text = message.text();
        console.log(text);
        const end = /^gl-coverage: done, (\d+) failed/.exec(text);
        if (end) resolve(Number(end[1]) === 0 ? 0 : 1);
      });
      page.on('pageerror', (error) => { console.log('page error: ' + error.message); resolve(1); });
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    status = await Promise.race([done, new Promise((resolve) => setTimeout(() => {
      console.log('gl-coverage: the page never finished');
      resolve(1);
    }, 60000))]);
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(status);
});
