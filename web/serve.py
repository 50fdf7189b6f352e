#!/usr/bin/env python3
"""Serves the web build's site: python3 web/serve.py [--host ADDR] [--port N] SITE_DIR"""
import argparse
import functools
import http.server
import socket


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # A rebuilt game must not be mixed with pieces of the old one from the browser's cache.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def lan_addresses():
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("10.255.255.255", 1))  # no packet is sent: this only picks the outgoing interface
            return [s.getsockname()[0]]
    except OSError:
        return []


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="0: a free one")
    p.add_argument("site")
    a = p.parse_args()
    server = http.server.ThreadingHTTPServer((a.host, a.port), functools.partial(Handler, directory=a.site))
    port = server.server_address[1]
    if a.host in ("0.0.0.0", ""):
        for ip in lan_addresses():
            print(f"serving on http://{ip}:{port}/ (open it on a phone on the same network)", flush=True)
        print(f"serving on http://127.0.0.1:{port}/", flush=True)
    else:
        print(f"serving on http://{a.host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
