#!/usr/bin/python3
"""A Git LFS server for tests on 127.0.0.1: the batch API (download, upload, verify), object GET
and PUT, and the locks API, speaking the published wire format. Knobs come from knobs.json in the
folder, read afresh for every request; every request is recorded in requests.jsonl."""

import argparse
import hashlib
import json
import os
import socket
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LFS_JSON = "application/vnd.git-lfs+json"
lock = threading.Lock()


class State:
    def __init__(self, folder):
        self.folder = folder
        self.locks = []
        self.next_lock = 1
        self.busy_answers = 0

    def knobs(self):
        try:
            with open(os.path.join(self.folder, "knobs.json")) as f:
                return json.load(f) or {}
        except FileNotFoundError:
            return {}

    def object_file(self, oid):
        return os.path.join(self.folder, "objects", oid)

    def record(self, entry):
        with lock, open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    @property
    def state(self):
        return self.server.state

    def base(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, status, body=b"", content_type=LFS_JSON):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def busy(self, knobs, method):
        """Answers with the "busy" knob's status and Retry-After while it has answers left."""
        busy = knobs.get("busy")
        if not busy:
            return False
        where = busy.get("where", "batch")
        matches = (self.path.endswith("/objects/batch") if where == "batch"
                   else self.path.startswith("/objects/") and method == "GET")
        with lock:
            if not matches or self.state.busy_answers >= busy.get("times", 1):
                return False
            self.state.busy_answers += 1
        body = b'{"message":"slow down"}'
        self.send_response(busy.get("status", 429))
        self.send_header("Content-Type", LFS_JSON)
        self.send_header("Retry-After", str(busy.get("retry_after", "1")))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        return True

    def handle_any(self, method):
        body = self.read_body()
        knobs = self.state.knobs()
        entry = {"method": method, "path": self.path, "headers": dict(self.headers.items())}
        if body and self.headers.get("Content-Type", "").startswith(LFS_JSON):
            entry["body"] = body.decode()
        self.state.record(entry)
        wanted = knobs.get("require_auth")
        if wanted and self.headers.get("Authorization") != wanted:
            return self.answer(401, {"message": "Credentials needed"})
        if self.busy(knobs, method):
            return
        if "status" in knobs and self.path.endswith("/objects/batch"):
            return self.answer(knobs["status"], knobs.get("status_body", "").encode())
        if self.path.endswith("/objects/batch") and method == "POST":
            return self.batch(json.loads(body), knobs)
        if self.path.startswith("/objects/") and method == "GET":
            return self.download(self.path[len("/objects/"):], knobs)
        if self.path.startswith("/objects/") and method == "PUT":
            return self.upload(self.path[len("/objects/"):], body)
        if self.path == "/verify" and method == "POST":
            spec = json.loads(body)
            present = os.path.exists(self.state.object_file(spec["oid"]))
            return self.answer(200 if present else 404, {} if present else {"message": "not there"})
        if "/locks" in self.path:
            return self.locks(method, body, knobs)
        self.answer(404, {"message": "no such call"})

    def batch(self, request, knobs):
        errors = knobs.get("errors", {})
        objects = []
        for spec in request["objects"]:
            oid = spec["oid"]
            entry = {"oid": oid, "size": spec["size"]}
            present = os.path.exists(self.state.object_file(oid))
            if oid in errors:
                entry["error"] = errors[oid]
            elif request["operation"] == "download":
                if present:
                    entry["actions"] = {"download": {"href": self.base() + "/objects/" + oid,
                                                     "header": knobs.get("action_header", {})}}
                else:
                    entry["error"] = {"code": 404, "message": "Object does not exist"}
            elif not present:
                entry["actions"] = {"upload": {"href": self.base() + "/objects/" + oid,
                                               "header": knobs.get("action_header", {})},
                                    "verify": {"href": self.base() + "/verify"}}
            objects.append(entry)
        self.answer(200, {"transfer": "basic", "objects": objects, "hash_algo": "sha256"})

    def download(self, oid, knobs):
        try:
            with open(self.state.object_file(oid), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return self.answer(404, {"message": "Object does not exist"})
        if oid in knobs.get("short", []):
            data = data[:-1]
        if oid in knobs.get("long", []):
            data = data + b"x" * knobs.get("extra", 1)
        if oid in knobs.get("wrong", []):
            data = bytes([data[0] ^ 1]) + data[1:]
        if oid in knobs.get("cut", []):
            return self.cut_off(data)
        self.answer(200, data, "application/octet-stream")

    def cut_off(self, data):
        """Announces the whole body, sends its first half and drops the connection."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[: len(data) // 2])
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def upload(self, oid, body):
        if hashlib.sha256(body).hexdigest() != oid:
            return self.answer(422, {"message": "content does not match its oid"})
        os.makedirs(os.path.join(self.state.folder, "objects"), exist_ok=True)
        with open(self.state.object_file(oid), "wb") as f:
            f.write(body)
        self.answer(200)

    def lock_record(self, lock_entry):
        return {"id": lock_entry["id"], "path": lock_entry["path"], "locked_at": "2026-12-01T10:00:00Z",
                "owner": {"name": lock_entry["owner"]}}

    def locks(self, method, body, knobs):
        user = knobs.get("user", "tester")
        path = self.path.split("?")[0]
        with lock:
            if method == "GET" and path.endswith("/locks"):
                return self.list_locks(knobs)
            request = json.loads(body) if body else {}
            if path.endswith("/locks/verify"):
                if knobs.get("no_verify"):
                    return self.answer(404, {"message": "no verify call here"})
                ours = [self.lock_record(x) for x in self.state.locks if x["owner"] == user]
                theirs = [self.lock_record(x) for x in self.state.locks if x["owner"] != user]
                return self.answer(200, {"ours": ours, "theirs": theirs})
            if path.endswith("/unlock"):
                lock_id = path.split("/")[-2]
                found = [x for x in self.state.locks if x["id"] == lock_id]
                if not found:
                    return self.answer(404, {"message": "no such lock"})
                if found[0]["owner"] != user and not request.get("force"):
                    return self.answer(403, {"message": "that lock belongs to " + found[0]["owner"]})
                self.state.locks.remove(found[0])
                return self.answer(200, {"lock": self.lock_record(found[0])})
            if path.endswith("/locks"):
                held = [x for x in self.state.locks if x["path"] == request["path"]]
                if held:
                    return self.answer(409, {"lock": self.lock_record(held[0]), "message": "already locked"})
                entry = {"id": str(self.state.next_lock), "path": request["path"], "owner": user}
                self.state.next_lock += 1
                self.state.locks.append(entry)
                return self.answer(201, {"lock": self.lock_record(entry)})
        self.answer(404, {"message": "no such call"})

    def list_locks(self, knobs):
        records = [self.lock_record(x) for x in self.state.locks]
        page = knobs.get("page_size")
        query = self.path.partition("?")[2]
        cursor = dict(p.partition("=")[::2] for p in query.split("&") if p).get("cursor", "0")
        if knobs.get("repeat_cursor"):
            return self.answer(200, {"locks": records[:1], "next_cursor": "same"})
        if not page:
            return self.answer(200, {"locks": records})
        start = int(cursor) if cursor.isdigit() else 0
        answer = {"locks": records[start:start + page]}
        if start + page < len(records):
            answer["next_cursor"] = str(start + page)
        self.answer(200, answer)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.state = State(args.folder)
    ready = os.path.join(args.folder, "ready.json")
    with open(ready + ".part", "w") as f:
        json.dump({"port": server.server_address[1]}, f)
    os.rename(ready + ".part", ready)
    server.serve_forever()


if __name__ == "__main__":
    main()
