#!/usr/bin/env python3
"""Serves the web page (build/web) as a static host should: each file's
gzipped copy (FILE.gz, made by assemble.mjs) to a browser that takes gzip,
the page itself, its worker and manifest never cached without asking (a new
build shows at the next visit), the files named by their contents cached for
a year; every answer with its validators (ETag, Last-Modified), so that a
browser asking again about a file it has gets "304 Not Modified".

    python3 serve.py [--dir build/web] [--port 8000] [--bind 127.0.0.1]
"""
import argparse
import email.utils
import http.server
import os
import re
import sys

# basurix.3f2a9c1d0b4e.wasm: the name changes with the contents.
VERSIONED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    # Keep-alive: a page's dozen files over one or two connections.
    protocol_version = "HTTP/1.1"

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to DIR/
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404)
            return None
        gz = path + ".gz"
        zipped = "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(gz)
        try:
            f = open(gz if zipped else path, "rb")
        except OSError:
            self.send_error(404)
            return None
        st = os.fstat(f.fileno())
        # The file served (gzipped or not) by its size and time of change.
        etag = f'"{st.st_size:x}-{st.st_mtime_ns:x}{"-gz" if zipped else ""}"'
        modified = email.utils.formatdate(st.st_mtime, usegmt=True)
        asked = self.headers.get("If-None-Match")
        if asked is not None:
            fresh = etag in [t.strip() for t in asked.split(",")] or asked.strip() == "*"
        else:
            since = self.headers.get("If-Modified-Since")
            try:
                fresh = since is not None and int(st.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError, OverflowError):
                fresh = False
        self.send_response(304 if fresh else 200)
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", modified)
        self.send_header("Vary", "Accept-Encoding")
        if VERSIONED.search(path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        if fresh:
            f.close()
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(st.st_size))
        if zipped:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        return f


def main():
    p = argparse.ArgumentParser(description="Serve the BASURIX web page")
    p.add_argument("--dir", default="build/web")
    p.add_argument("--port", type=int, default=8000)
    p.add_argument("--bind", default="127.0.0.1")
    a = p.parse_args()
    if not os.path.isfile(os.path.join(a.dir, "index.html")):
        print(f"basurix: no web page in {a.dir} (make web)", file=sys.stderr)
        return 2
    handler = lambda *args, **kw: Handler(*args, directory=a.dir, **kw)
    with http.server.ThreadingHTTPServer((a.bind, a.port), handler) as server:
        # Port 0 takes a free one: the line says which.
        print(f"BASURIX on http://{a.bind}:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
