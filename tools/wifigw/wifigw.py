#!/usr/bin/env python3
"""wifigw: a stand-in for the hotspot gateway's HTTP management interface.

Serves the four operations the phone uses (gateway status, plan list,
account delete, account add) in the gateway's answer format, over HTTP or
HTTPS with a certificate made on the spot (self-signed, expired or for the
wrong name). Faults can be set per operation on the command line and on
standard input. Every request is logged raw as one JSON line.
See README.md next to this file.
"""
import argparse
import datetime
import ipaddress
import json
import os
import random
import socket
import ssl
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

OPERATIONS = ("device_status", "plan_get_all", "account_delete", "account_add")
FAULT_KINDS = ("down", "slow", "hang", "status", "error", "garbage", "truncated", "huge",
               "no-passwords")
DEFAULT_PLANS = [
    {"id": 12, "price": "5.00", "name": "Giornaliero"},
    {"id": 13, "price": "25.00", "name": "Settimanale"},
]
PASSWORD_CHARS = "abcdefghjkmnpqrstuvwxyz23456789"


def parse_fault(text):
    """"OP=KIND[:ARG][@TIMES]" -> (op, fault dict). OP may be "all"."""
    op, sep, rest = text.partition("=")
    if not sep:
        raise ValueError(f"fault '{text}': expected OP=KIND")
    times = None
    if "@" in rest:
        rest, _, n = rest.partition("@")
        times = int(n)
    kind, _, arg = rest.partition(":")
    if op != "all" and op not in OPERATIONS:
        raise ValueError(f"fault '{text}': unknown operation '{op}'")
    if kind not in FAULT_KINDS:
        raise ValueError(f"fault '{text}': unknown kind '{kind}'")
    if kind == "status" and not arg:
        raise ValueError(f"fault '{text}': status needs a code (status:500)")
    return op, {"kind": kind, "arg": arg, "times": times}


def load_plans(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    plans = data["plans"] if isinstance(data, dict) else data
    out = []
    for p in plans:
        price = p["price"]
        out.append({"id": int(p["id"]), "price": price if isinstance(price, str) else repr(price),
                    "name": p["name"]})
    return out


class Gateway:
    """The gateway's state: plans, accounts, faults; shared by the handlers."""

    def __init__(self, args):
        self.lock = threading.Lock()
        self.api_password = args.api_password.encode("latin-1")
        self.plans = load_plans(args.plans) if args.plans else list(DEFAULT_PLANS)
        self.accounts = {}
        self.rng = random.Random(args.seed)
        self.next_passwords = []
        self.faults = {}
        self.stopping = threading.Event()
        self.log = open(args.log, "a", encoding="utf-8", buffering=1) if args.log else None
        for f in args.fault or []:
            self.set_fault(*parse_fault(f))

    def set_fault(self, op, fault):
        with self.lock:
            for o in (OPERATIONS if op == "all" else (op,)):
                self.faults[o] = dict(fault)

    def clear_faults(self, op=None):
        with self.lock:
            if op in (None, "all"):
                self.faults.clear()
            else:
                self.faults.pop(op, None)

    def take_fault(self, op):
        with self.lock:
            fault = self.faults.get(op)
            if not fault:
                return None
            if fault["times"] is not None:
                fault["times"] -= 1
                if fault["times"] <= 0:
                    del self.faults[op]
            return dict(fault)

    def new_password(self):
        with self.lock:
            if self.next_passwords:
                return self.next_passwords.pop(0)
            return "".join(self.rng.choice(PASSWORD_CHARS) for _ in range(8)).encode()

    def write_log(self, record):
        if self.log:
            with self.lock:
                self.log.write(json.dumps(record) + "\n")

    # -- the operations: answers as bytes ---------------------------------

    def answer(self, op, query):
        if query.get(b"api_password") != self.api_password:
            return b"result = error\nmessage = invalid api password\n"
        if op == "device_status":
            return b"result = ok\nstatus = running\n"
        if op == "plan_get_all":
            lines = [b"result = ok"]
            with self.lock:
                plans = list(self.plans)
            for i, p in enumerate(plans):
                ignored = [b"x%d" % n for n in range(3, 18)]
                fields = [str(p["id"]).encode(), p["price"].encode()] + ignored
                lines.append(b"record_%d = " % i + b"|".join(fields) + b"|" +
                             p["name"].encode("latin-1", "replace"))
            return b"\n".join(lines) + b"\n"
        user = query.get(b"userid", b"")
        if op == "account_delete":
            with self.lock:
                gone = self.accounts.pop(user, None)
            return b"result = ok\n" if gone else b"result = error\nmessage = no such account\n"
        # account_add
        plan_name = query.get(b"plan_name", b"")
        with self.lock:
            known = any(p["name"].encode("latin-1", "replace") == plan_name for p in self.plans)
        if not user or not known:
            return b"result = error\nmessage = unknown plan or user\n"
        password = self.new_password()
        with self.lock:
            self.accounts[user] = {"plan": plan_name, "password": password,
                                   "creator": query.get(b"creator", b"")}
        return b"result = ok\nuserid = " + user + b"\npasswords = " + password + b"\n"

    def accounts_json(self):
        with self.lock:
            return {u.decode("latin-1"): {k: v.decode("latin-1") for k, v in a.items()}
                    for u, a in self.accounts.items()}


def parse_query(raw_path):
    """The query of a raw path as bytes, percent-decoded byte for byte."""
    _, _, query = raw_path.partition("?")
    out = {}
    for part in query.split("&"):
        if not part:
            continue
        k, _, v = part.partition("=")
        out[urllib.parse.unquote_to_bytes(k)] = urllib.parse.unquote_to_bytes(v)
    return out


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "wifigw/1.0"

    def setup(self):
        super().setup()
        # Headers and body go out as separate writes: without this the second
        # waits for the client's delayed acknowledgement of the first.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, fmt, *args):  # the JSON log says it all
        pass

    def do_GET(self):
        gw = self.server.gateway
        query = parse_query(self.path)
        op = query.get(b"op", b"").decode("latin-1")
        if op == "api_module":
            op = "device_status" if query.get(b"module") == b"device_status" else "api_module"
        gw.write_log({
            "time": time.time(), "peer": list(self.client_address), "request": self.requestline,
            "path": self.path, "op": op,
            "query": {k.decode("latin-1"): v.decode("latin-1") for k, v in query.items()},
            "headers": {k: v for k, v in self.headers.items()},
        })
        fault = gw.take_fault(op) if op in OPERATIONS else None
        kind = fault["kind"] if fault else None
        if kind == "down":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if kind == "hang":
            gw.stopping.wait()
            self.close_connection = True
            return
        if kind == "slow":
            if gw.stopping.wait(int(fault["arg"] or "2000") / 1000.0):
                return
        if op not in OPERATIONS:
            body = b"result = error\nmessage = unknown operation\n"
        elif kind == "error":
            body = b"result = error\nmessage = fault\n"
        elif kind == "garbage":
            body = bytes(random.Random(7).randrange(256) for _ in range(300))
        elif kind == "huge":
            body = b"result = ok\n" + b"record_x = " + b"9" * (2 * 1024 * 1024) + b"\n"
        elif kind == "no-passwords":
            body = b"result = ok\nuserid = " + query.get(b"userid", b"") + b"\n"
        else:
            body = gw.answer(op, query)
        status = int(fault["arg"]) if kind == "status" else 200
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=iso-8859-1")
        if kind == "truncated":
            self.send_header("Content-Length", str(len(body) + 100))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def make_certificate(kind, host, folder):
    """A key and certificate for `host`: self-signed, expired or wrong-name."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = "wrong-name.invalid" if kind == "wrong-name" else host
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    now = datetime.datetime.now(datetime.timezone.utc)
    if kind == "expired":
        start, end = now - datetime.timedelta(days=30), now - datetime.timedelta(days=1)
    else:
        start, end = now - datetime.timedelta(days=1), now + datetime.timedelta(days=30)
    try:
        alt = x509.IPAddress(ipaddress.ip_address(name))
    except ValueError:
        alt = x509.DNSName(name)
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(start).not_valid_after(end)
            .add_extension(x509.SubjectAlternativeName([alt]), critical=False)
            .sign(key, hashes.SHA256()))
    cert_path = os.path.join(folder, "cert.pem")
    key_path = os.path.join(folder, "key.pem")
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return cert_path, key_path


def command_loop(gw, server):
    """Commands on standard input, one a line; each answered "ok" or "error ..."."""
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "fault":
                gw.set_fault(*parse_fault(words[1]))
            elif words[0] == "clear":
                gw.clear_faults(words[1] if len(words) > 1 else None)
            elif words[0] == "password":
                gw.next_passwords.append(urllib.parse.unquote_to_bytes(words[1]))
            elif words[0] == "accounts":
                print(json.dumps(gw.accounts_json()), flush=True)
                continue
            elif words[0] == "quit":
                break
            else:
                raise ValueError(f"unknown command '{words[0]}'")
            print("ok", flush=True)
        except (ValueError, IndexError) as e:
            print(f"error {e}", flush=True)
    else:
        return  # standard input closed: keep serving until killed
    gw.stopping.set()
    threading.Thread(target=server.shutdown, daemon=True).start()


def main():
    p = argparse.ArgumentParser(description="Stand-in for the hotspot gateway's HTTP API.")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="0 picks a free port")
    p.add_argument("--api-password", default="secret")
    p.add_argument("--plans", help="JSON file: [{id, price, name}, ...]")
    p.add_argument("--seed", type=int, default=1, help="seed of the account passwords")
    p.add_argument("--tls", choices=("self-signed", "expired", "wrong-name"))
    p.add_argument("--fault", action="append", help="OP=KIND[:ARG][@TIMES]")
    p.add_argument("--log", help="append every request to this file as a JSON line")
    args = p.parse_args()

    try:
        gw = Gateway(args)
    except (ValueError, OSError, KeyError) as e:
        print(f"wifigw: {e}", file=sys.stderr)
        return 2
    server = ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    server.gateway = gw
    if args.tls:
        folder = tempfile.mkdtemp(prefix="wifigw-")
        cert, key = make_certificate(args.tls, args.host, folder)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    host, port = server.server_address[:2]
    print(f"wifigw listening on {host}:{port}", flush=True)
    threading.Thread(target=command_loop, args=(gw, server), daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    gw.stopping.set()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
