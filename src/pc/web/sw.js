// The page's service worker: every file of this version of the page in a
// cache named after the version, so a second visit plays with no network.
// A new version of the page brings a new worker (its list of files differs),
// which takes over at once and drops the caches of the versions before it.
// assemble.mjs fills in the cache's name and the files.
const CACHE = '%CACHE%';
const FILES = %FILES%;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((n) => n.startsWith('basurix-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The cache first (the page's address with any query is the page), then the
// network for anything else.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
      .then((cache) => cache.match(request, {ignoreSearch: request.mode === 'navigate'}))
      .then((hit) => hit || fetch(request)));
});
