"""Serves a folder on 127.0.0.1, by default with the headers that make its pages cross-origin
isolated; with --plain as any static server does, without them (the site's service worker then
adds them).

Usage: python3 scripts/serve_site.py [--plain] FOLDER [PORT]   (PORT 0: any free port)
Prints the address once it listens.
"""
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".wasm": "application/wasm"}

    def log_message(self, format, *args):
        pass


class IsolatingHandler(SiteHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def main():
    arguments = sys.argv[1:]
    plain = arguments[:1] == ["--plain"]
    if plain:
        arguments = arguments[1:]
    if len(arguments) not in (1, 2) or (len(arguments) == 2 and not arguments[1].isdigit()):
        sys.stderr.write("usage: serve_site.py [--plain] FOLDER [PORT]\n")
        return 2
    port = int(arguments[1]) if len(arguments) == 2 else 8800
    handler = functools.partial(SiteHandler if plain else IsolatingHandler,
                                directory=arguments[0])
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving the intro on http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
