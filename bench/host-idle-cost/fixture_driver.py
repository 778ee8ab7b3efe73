"""Stands in for the integration tests' listener on the fixture port: takes
the fixture page's reports and, once, has the popover's page start a
recording (timer_set_recording). Every other request for work is held open,
so the page stays quiet while the host is measured.

    fixture_driver.py PORT REPORT_FILE [RECORDING]

RECORDING 0 sends recording false instead: the same page work without a
running timer, for comparison.
"""
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

port = int(sys.argv[1])
report_file = sys.argv[2]
recording = len(sys.argv) < 4 or sys.argv[3] != "0"
lock = threading.Lock()
handed_out = False
RECORD = {
    "step": "start-recording",
    "kind": "command",
    "name": "timer_set_recording",
    "args": {"recording": recording, "label": "Benchmark"},
}


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, body):
        data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with lock, open(report_file, "ab") as out:
            out.write(body + b"\n")
        self.answer({})

    def do_GET(self):
        global handed_out
        url = urlparse(self.path)
        if url.path != "/next":
            return self.answer(None)
        label = parse_qs(url.query).get("label", [""])[0]
        with lock:
            give = label == "popover" and not handed_out
            handed_out = handed_out or give
        if give:
            return self.answer(RECORD)
        # Held far longer than a measurement: the page then sits idle.
        threading.Event().wait(600)
        self.answer(None)


ThreadingHTTPServer.daemon_threads = True
ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
