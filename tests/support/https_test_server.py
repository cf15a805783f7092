#!/usr/bin/env python3
"""A local HTTPS server for the update tests.

Usage: https_test_server.py <folder>. Makes a test CA and a certificate for
localhost / 127.0.0.1 in <folder> (ca.pem), serves, and writes the port to
<folder>/port once it listens. Routes:
  /file/<name>           <folder>/<name>, 200 with Content-Length; while
                         <folder>/hold exists the answer waits (a minute at
                         the most)
  /nolength/<name>       the same without Content-Length (closed to end)
  /status/<code>         that status, empty body
  /to-http/<name>        302 to the plain-http address of /file/<name>
  /to-https/<name>       302 to /file/<name>
  /endless               200, no Content-Length, bytes until the client leaves
  /huge                  200 announcing 600 MiB, then bytes until the client leaves
  /chunked-endless       200 in chunked transfer coding (HTTP/1.1), chunks until
                         the client leaves
  /slow/<rate>/<name>    <folder>/<name> with Content-Length, sent at <rate>
                         bytes a second in small even pieces
  /slow-later/<rate>/<name>  as /file/<name> until <folder>/slow-now exists,
                         then as /slow/<rate>/<name>
  /gated/<name>          <folder>/<name> with Content-Length, trickled 2 KiB
                         every 50 ms, its last part (up to 256 KiB) at
                         2 KiB/s (so no stretch under the client's idle
                         limit), and held short of its last byte until
                         <folder>/gate-open
                         exists; <folder>/gated-started is made when the
                         request arrives
Each answered request's path is added to <folder>/requests.log, a line each,
once its answer has been sent, so a test can wait for a client's request.
Runs until killed.
"""
import http.server
import os
import ssl
import subprocess
import sys
import time


def make_certificates(folder):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder, capture_output=True)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "2", "-subj", "/CN=Tolvane test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
        "-subj", "/CN=localhost")
    with open(os.path.join(folder, "san.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "san.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    folder = "."

    def log_message(self, *args):
        pass

    def send_bytes_forever(self):
        chunk = b"\0" * 65536
        try:
            while True:
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def send_chunks_forever(self):
        chunk = b"10000\r\n" + b"\0" * 65536 + b"\r\n"
        try:
            while True:
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def send_slowly(self, rate, path):
        if not os.path.isfile(path) or rate <= 0:
            self.send_response(404)
            self.end_headers()
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.flush()
        piece = max(1, rate // 10)
        start = time.monotonic()
        sent = 0
        try:
            while sent < len(data):
                self.wfile.write(data[sent:sent + piece])
                self.wfile.flush()
                sent += piece
                # Paced against the start, so the rate holds on average.
                time.sleep(max(0.0, start + sent / rate - time.monotonic()))
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def send_gated(self, path):
        if not os.path.isfile(path):
            self.send_response(404)
            self.end_headers()
            return
        with open(path, "rb") as f:
            data = f.read()
        open(os.path.join(self.folder, "gated-started"), "w").close()
        gate = os.path.join(self.folder, "gate-open")
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        sent = 0
        # The last part is kept back and trickled at 2 KiB a second (above
        # the client's idle limit of 1 KiB/s) while the gate stays shut, so
        # a slow test run never looks like a stalled transfer; only the last
        # byte waits for the gate.
        reserve = min(256 * 1024, len(data) // 2)
        try:
            while not os.path.exists(gate) and sent + 1 < len(data):
                slow = sent >= len(data) - reserve
                step = min(2048 if not slow else 205, len(data) - 1 - sent)
                self.wfile.write(data[sent:sent + step])
                self.wfile.flush()
                sent += step
                time.sleep(0.05 if not slow else 0.1)
            while not os.path.exists(gate):
                time.sleep(0.05)
            self.wfile.write(data[sent:])
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def do_GET(self):
        try:
            self.answer()
        finally:
            with open(os.path.join(self.folder, "requests.log"), "a") as log:
                log.write(self.path + "\n")

    def answer(self):
        parts = self.path.split("?")[0].split("/", 2)
        route = parts[1] if len(parts) > 1 else ""
        arg = parts[2] if len(parts) > 2 else ""
        port = self.server.server_address[1]
        if route == "file":
            hold = os.path.join(self.folder, "hold")
            for _ in range(1200):
                if not os.path.exists(hold):
                    break
                time.sleep(0.05)
        if route in ("file", "nolength"):
            path = os.path.join(self.folder, os.path.basename(arg))
            if not os.path.isfile(path):
                self.send_response(404)
                self.end_headers()
                return
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            if route == "file":
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif route == "gated":
            self.send_gated(os.path.join(self.folder, os.path.basename(arg)))
        elif route == "status":
            self.send_response(int(arg))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif route in ("to-http", "to-https"):
            scheme = "http" if route == "to-http" else "https"
            self.send_response(302)
            self.send_header("Location", f"{scheme}://localhost:{port}/file/{arg}")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif route == "endless":
            self.send_response(200)
            self.end_headers()
            self.send_bytes_forever()
        elif route == "chunked-endless":
            self.protocol_version = "HTTP/1.1"
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            self.send_chunks_forever()
        elif route == "slow-later" and not os.path.exists(os.path.join(self.folder, "slow-now")):
            path = os.path.join(self.folder, os.path.basename(arg.partition("/")[2]))
            data = open(path, "rb").read() if os.path.isfile(path) else None
            self.send_response(200 if data is not None else 404)
            self.send_header("Content-Length", str(len(data or b"")))
            self.end_headers()
            self.wfile.write(data or b"")
        elif route in ("slow", "slow-later"):
            rate, _, name = arg.partition("/")
            self.send_slowly(int(rate) if rate.isdigit() else 0, os.path.join(self.folder, os.path.basename(name)))
        elif route == "huge":
            self.send_response(200)
            self.send_header("Content-Length", str(600 * 1024 * 1024))
            self.end_headers()
            self.send_bytes_forever()
        else:
            self.send_response(404)
            self.end_headers()


def main():
    folder = sys.argv[1]
    make_certificates(folder)
    Handler.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = os.path.join(folder, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, os.path.join(folder, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
