// serve-site.mjs DIR [PORT] - serves DIR on 127.0.0.1 for a browser: its files only, each with
// its type (a .wasm as application/wasm, which the browser needs to compile it as it loads),
// nothing cached. PORT 0 or none takes a free port. Prints "serving http://127.0.0.1:PORT/"
// once it listens; with PAVO_SERVE_LOG=1, one line per request on standard error.
import {createServer} from 'node:http';
import {readFile, realpath} from 'node:fs/promises';
import {extname, join, resolve, sep} from 'node:path';

const [dirArgument, portArgument = '0'] = process.argv.slice(2);
if (!dirArgument || !/^\d+$/.test(portArgument) || Number(portArgument) > 65535) {
  console.error('usage: serve-site.mjs DIR [PORT]');
  process.exit(2);
}
const root = await realpath(resolve(dirArgument));
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};

const server = createServer(async (request, response) => {
  if (process.env.PAVO_SERVE_LOG === '1') console.error(`${request.method} ${request.url}`);
  const reply = (status, body, type = 'text/plain; charset=utf-8') => {
    response.writeHead(status, {'Content-Type': type, 'Cache-Control': 'no-store'});
    response.end(body);
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') return reply(405, 'only GET and HEAD\n');
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    return reply(400, 'bad path\n');
  }
  if (path.endsWith('/')) path += 'index.html';
  // Only files under the folder: a path that resolves outside it (../, a link) is not served.
  let file;
  try {
    file = await realpath(join(root, path));
  } catch {
    return reply(404, 'not found\n');
  }
  if (file !== root && !file.startsWith(root + sep)) return reply(404, 'not found\n');
  try {
    const body = await readFile(file);
    reply(200, request.method === 'HEAD' ? undefined : body, types[extname(file)] ?? 'application/octet-stream');
  } catch {
    reply(404, 'not found\n');
  }
});
server.listen(Number(portArgument), '127.0.0.1', () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
