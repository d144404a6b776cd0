// sw.js - the page's service worker: keeps the page's files, so that once opened it opens again
// with the server gone. Each request goes to the server first, and what it answers is kept;
// without an answer the kept copy is used. The files are the same in both: every frame stays
// exact. Nothing is fetched from elsewhere.
'use strict';

const kept = 'pavo-1';
const files = ['./', 'index.html', 'start.js', 'pavo.js', 'pavo.wasm', 'manifest.webmanifest', 'pavo-192.png',
               'pavo.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((n) => n !== kept).map((n) => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request)
                        .then((answer) => {
                          if (answer.ok) {
                            const copy = answer.clone();
                            caches.open(kept).then((cache) => cache.put(request, copy));
                          }
                          return answer;
                        })
                        .catch(() => caches.match(request, {ignoreSearch: true}).then(
                                   (copy) => copy ?? Response.error())));
});
