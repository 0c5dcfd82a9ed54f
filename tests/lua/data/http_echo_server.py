#!/usr/bin/env python3
# A small HTTP server for the script request tests, on 127.0.0.1 only. It
# prints its port, answers every request with the request line, the headers
# it received (names in small letters, as sent for "/names") and the body,
# holds "/hold" until "/release" is asked, sends
# "/redirect" on to "/echo", and stops at "/quit" or by itself after a few
# seconds.
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LIFETIME = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
released = threading.Event()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self):
        if self.path == "/release":
            released.set()
        if self.path == "/quit":
            threading.Thread(target=server.shutdown).start()
        if self.path == "/hold":
            released.wait(LIFETIME)
        if self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/echo")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length).decode("latin-1") if length else ""
        lines = [self.command + " " + self.path]
        for name, value in self.headers.items():
            lines.append((name if self.path == "/names" else name.lower()) + ": " + value)
        lines.append("")
        lines.append(body)
        data = "\n".join(lines).encode("latin-1")
        self.send_response(404 if self.path == "/missing" else 200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = answer


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
timer = threading.Timer(LIFETIME, server.shutdown)
timer.daemon = True
timer.start()
server.serve_forever()
