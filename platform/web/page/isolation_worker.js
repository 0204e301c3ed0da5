'use strict';
// The site's service worker: it hands the page every response of the site with the two headers
// that make a page cross-origin isolated (which the program's threads need), so that the site
// plays from any static server. intro_page.js registers it and reloads once to come through it.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  event.respondWith(fetch(event.request).then((response) => {
    if (response.type === 'opaque') return response;  // no headers to add to
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    return new Response(response.body,
                        {status: response.status, statusText: response.statusText, headers});
  }));
});
