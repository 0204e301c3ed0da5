"""Serves a folder on 127.0.0.1 as a plain static server does (no cache or isolation headers;
Last-Modified from the files' dates, answering conditional requests); with --isolating it also
sends the two headers that make its pages cross-origin isolated, as some hosts do.

Usage: python3 scripts/serve_site.py [--isolating] FOLDER [PORT]   (PORT 0: any free port)
Prints the address once it listens.
"""
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".json": "application/json",
                      ".wasm": "application/wasm"}

    def log_message(self, format, *args):
        pass


class IsolatingHandler(SiteHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def main():
    arguments = sys.argv[1:]
    isolating = arguments[:1] == ["--isolating"]
    if isolating:
        arguments = arguments[1:]
    if len(arguments) not in (1, 2) or (len(arguments) == 2 and not arguments[1].isdigit()):
        sys.stderr.write("usage: serve_site.py [--isolating] FOLDER [PORT]\n")
        return 2
    port = int(arguments[1]) if len(arguments) == 2 else 8800
    handler = functools.partial(IsolatingHandler if isolating else SiteHandler,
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
