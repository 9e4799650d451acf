// A static server for the site: `node web/serve.js DIR [PORT]` (PORT 8000 unless given; 0 picks a
// free one). WebAssembly goes out as application/wasm, as browsers require for streaming it.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.wav': 'audio/wav',
  '.txt': 'text/plain; charset=utf-8',
  '.ttf': 'font/ttf',
};

function serve(root, port, host, ready) {
  const base = path.resolve(root);
  const cache = new Map();
  const server = http.createServer((request, response) => {
    let relative;
    try {
      relative = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch (error) {
      response.writeHead(400);
      response.end();
      return;
    }
    if (relative.endsWith('/')) relative += 'index.html';
    const file = path.resolve(base, '.' + relative);
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403);
      response.end();
      return;
    }
    fs.stat(file, (statError, stat) => {
      if (statError || !stat.isFile()) {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not found');
        return;
      }
      const send = (data) => {
        const type = types[path.extname(file).toLowerCase()] || 'application/octet-stream';
        response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
        response.end(data);
      };
      // Files are kept in memory until they change, so that a page's hundred requests are
      // answered without a read each.
      const kept = cache.get(file);
      if (kept && kept.mtimeMs === stat.mtimeMs && kept.size === stat.size) {
        send(kept.data);
        return;
      }
      fs.readFile(file, (error, data) => {
        if (error) {
          response.writeHead(404, { 'Content-Type': 'text/plain' });
          response.end('not found');
          return;
        }
        cache.set(file, { mtimeMs: stat.mtimeMs, size: stat.size, data: data });
        send(data);
      });
    });
  });
  server.listen(port, host, () => ready(server));
  return server;
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2];
  const port = Number(process.argv[3] || process.env.PORT || 8000);
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('usage: node web/serve.js SITE_DIR [PORT]');
    process.exit(2);
  }
  serve(root, port, '127.0.0.1', (server) => {
    console.log(`Hemorune: http://127.0.0.1:${server.address().port}/ (wide.html for 1280x800); Ctrl+C stops`);
  });
}
