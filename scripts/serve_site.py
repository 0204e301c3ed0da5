"""Serves a folder on 127.0.0.1 as a plain static server does (no cache or isolation headers;
Last-Modified from the files' dates, answering conditional requests); with --isolating it also
sends the two headers that make its pages cross-origin isolated, as some hosts do. With --maker
MAKER, the maker page's folder is served on /maker/ beside it.

Usage: python3 scripts/serve_site.py [--isolating] [--maker MAKER] FOLDER [PORT]
(PORT 0: any free port). Prints the address once it listens.
"""
import functools
import http.server
import os
import sys

MAKER_PATH = "/maker/"


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".json": "application/json",
                      ".wasm": "application/wasm"}

    maker = None

    def log_message(self, format, *args):
        pass

    def translate_path(self, path):
        if self.maker and path.startswith(MAKER_PATH):
            relative = super().translate_path("/" + path[len(MAKER_PATH):])
            return os.path.join(self.maker, os.path.relpath(relative, self.directory))
        return super().translate_path(path)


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
    maker = None
    if arguments[:1] == ["--maker"] and len(arguments) >= 2:
        maker = os.path.abspath(arguments[1])
        arguments = arguments[2:]
    if len(arguments) not in (1, 2) or (len(arguments) == 2 and not arguments[1].isdigit()):
        sys.stderr.write("usage: serve_site.py [--isolating] [--maker MAKER] FOLDER [PORT]\n")
        return 2
    port = int(arguments[1]) if len(arguments) == 2 else 8800
    handler_class = type("Handler", (IsolatingHandler if isolating else SiteHandler,),
                         {"maker": maker})
    handler = functools.partial(handler_class, directory=arguments[0])
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        address = f"http://127.0.0.1:{server.server_address[1]}/"
        print(f"serving the intro on {address}", flush=True)
        if maker:
            print(f"and the maker on {address}{MAKER_PATH[1:]}", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
