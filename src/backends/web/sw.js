// The page's service worker: every file of this version of the page in a
// cache named after the version, so a second visit plays with no network.
// A new version of the page brings a new worker (its list of files differs),
// which takes over at once and drops the caches of the versions before it.
// assemble.mjs fills in the cache's name and the files.
const CACHE = '%CACHE%';
const FILES = %FILES%;

// The files a first visit has fetched already are taken from the browser's
// own cache, not fetched again: the page too, by the address it was
// visited at (with its query), kept as the page's ('./').
self.addEventListener('install', (event) => {
  event.waitUntil(self.clients.matchAll({type: 'window', includeUncontrolled: true}).then((pages) => {
    const visited = pages.map((c) => new URL(c.url)).find((u) => u.pathname === new URL('./', self.location).pathname);
    return caches.open(CACHE).then((cache) => Promise.all(FILES.map((f) =>
      fetch(new Request(f === './' && visited ? visited.href : f, {cache: 'force-cache'})).then((r) => {
        if (!r.ok) throw new Error(`${f}: ${r.status}`);
        return cache.put(f, r);
      }))));
  }).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((n) => n.startsWith('basurix-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The page (its address with any query) and its manifest from the network
// first, so that a new build is what a visit gets, and from the cache when
// there is no network, or none within a few seconds. The files named by
// their contents never change: the cache first.
const kPatience = 4000;  // ms
function networkFirst(request, key) {
  return caches.open(CACHE).then((cache) => new Promise((resolve, reject) => {
    let done = false;
    const fromCache = () => cache.match(key, {ignoreSearch: true}).then((hit) => {
      if (done) return;
      if (hit) {
        done = true;
        resolve(hit);
      }
      return hit;
    });
    const timer = setTimeout(fromCache, kPatience);
    fetch(request).then((r) => {
      clearTimeout(timer);
      if (!done) {
        done = true;
        resolve(r);
      }
    }, (e) => {
      clearTimeout(timer);
      fromCache().then((hit) => hit || done || reject(e));
    });
  }));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (request.mode === 'navigate') {
    event.respondWith(networkFirst(request, scope.href));
  } else if (url.pathname.endsWith('/manifest.webmanifest')) {
    event.respondWith(networkFirst(request, request));
  } else {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(request).then((hit) => hit || fetch(request).then((r) => {
      if (r.ok && url.pathname.endsWith('.png')) cache.put(request, r.clone());
      return r;
    }))));
  }
});
