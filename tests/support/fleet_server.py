#!/usr/bin/python3
"""A fleet server for tests, speaking the fleet wire format on 127.0.0.1.

It opens every connection with a challenge, admits machines that join with the fleet password and
a one-time code, answers hello, take_command, renew, drop_command, get_fleet and revoke, signs
grend certificates with Ed25519, reports presence, and relays frames between machines.

Everything lives in one folder (--folder):
  config.json   written by the launcher: password, codes, cert_lifetime, tls (then server.pem
                and server.key beside it)
  ready.json    written here once listening: port, server_box, server_sign, fingerprint,
                join_string
  faults.json   scripted faults, read afresh for every decision (see apply_fault)
  control/      one JSON command a file, carried out in name order and then deleted
  events.jsonl  one line a request or relay seen (passwords and codes left out)
"""

import argparse
import asyncio
import base64
import hashlib
import json
import os
import secrets
import ssl
import sys
import time

import nacl.exceptions
import websockets
from nacl.public import Box, PrivateKey, PublicKey
from nacl.signing import SigningKey

CONTEXT_LINE = b"grend-cert1\n"


def b64(data):
    return base64.b64encode(bytes(data)).decode()


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


class Keys:
    def __init__(self):
        self.box = PrivateKey.generate()
        self.sign = SigningKey.generate()
        self.box_text = b64(self.box.public_key)
        self.sign_text = b64(self.sign.verify_key)

    def fingerprint(self):
        digest = hashlib.sha256((self.box_text + "\n" + self.sign_text).encode()).hexdigest()
        return "sha256:" + digest


class Server:
    def __init__(self, folder):
        self.folder = folder
        with open(os.path.join(folder, "config.json")) as f:
            self.config = json.load(f)
        self.codes = list(self.config["codes"])
        self.keys = Keys()
        self.impostor = Keys()
        self.stranger = Keys()  # signs and seals where a fault asks for the wrong key
        self.machines = {}  # name -> MachineInfo as a dict
        self.connections = {}  # name -> Connection
        self.session = None
        self.join_string = ""
        self.faults_text = None
        self.held = []  # connections waiting for their challenge
        self.fault_counts = {}

    # ---- scripted faults ----------------------------------------------------------------

    def faults(self):
        try:
            with open(os.path.join(self.folder, "faults.json")) as f:
                text = f.read()
        except OSError:
            text = "{}"
        if text != self.faults_text:
            self.faults_text = text
            self.fault_counts = {}
        return json.loads(text or "{}")

    def action(self, stage):
        """The fault for this stage ("challenge", a request type or "relay"), or None. An action
        with "times" lapses after that many uses."""
        action = self.faults().get(stage)
        if action is None:
            return None
        used = self.fault_counts.get(stage, 0)
        if "times" in action and used >= action["times"]:
            return None
        self.fault_counts[stage] = used + 1
        return action

    async def apply_fault(self, connection, action):
        """Waits "delay" seconds, then: "silent" answers nothing, "close" {code, reason} closes,
        "raw" sends that text, "send" seals that FromServer instead of the answer. True when
        the fault took the place of the normal answer."""
        if action is None:
            return False
        if "delay" in action:
            await asyncio.sleep(action["delay"])
        if action.get("silent"):
            return True
        if "close" in action:
            await connection.ws.close(action["close"]["code"], action["close"]["reason"])
            return True
        if "raw" in action:
            await connection.ws.send(action["raw"])
            return True
        if "send" in action:
            await connection.send_message(action["send"])
            return True
        return False

    # ---- the fleet ----------------------------------------------------------------------

    def event(self, record):
        with open(os.path.join(self.folder, "events.jsonl"), "a") as f:
            f.write(compact(record) + "\n")

    def fleet_list(self):
        return [dict(m) for m in self.machines.values()]

    def code_accepted(self, password, code):
        if password != self.config["password"] or code not in self.codes:
            return False
        self.codes.remove(code)  # one-time
        return True

    def cert(self, machine, session, expires):
        key = self.stranger.sign if self.faults().get("wrong_sign_key") else self.keys.sign
        signed = CONTEXT_LINE + f"{machine}\n{session}\n{expires}".encode()
        signature = key.sign(signed).signature
        return {"machine": machine, "session": session, "expires": expires, "signature": b64(signature)}

    async def tell_others(self, name, message):
        for other, connection in list(self.connections.items()):
            if other != name:
                await connection.send_message(message)

    async def presence(self, name):
        await self.tell_others(name, {"type": "presence", "machine": dict(self.machines[name])})

    async def revoke(self, name):
        machine = self.machines.get(name)
        if machine is None:
            return
        machine["revoked"] = True
        machine["online"] = False
        connection = self.connections.pop(name, None)
        if connection is not None:
            await connection.send_message({"type": "revoked"})
        await self.presence(name)

    # ---- control commands from the test ---------------------------------------------------

    async def carry_out(self, command):
        what = command["do"]
        connection = self.connections.get(command.get("machine"))
        if what == "ping_held":
            for held in self.held:
                pong = await held.ws.ping()
                await pong
            self.event({"ponged": len(self.held)})
        elif what == "release_held":
            for held in self.held:
                held.release.set()
            self.held = []
        elif what == "revoke":
            await self.revoke(command["machine"])
        elif what == "send" and connection:
            await connection.send_message(command["message"])
        elif what == "frame" and connection:
            await connection.ws.send(command["text"])
        elif what == "close" and connection:
            # Not awaited: the machine may not be reading to finish the closing handshake.
            asyncio.ensure_future(connection.ws.close(command["code"], command["reason"]))

    async def watch_control(self):
        folder = os.path.join(self.folder, "control")
        os.makedirs(folder, exist_ok=True)
        while True:
            for name in sorted(os.listdir(folder)):
                if not name.endswith(".json"):
                    continue
                path = os.path.join(folder, name)
                with open(path) as f:
                    command = json.load(f)
                await self.carry_out(command)
                os.remove(path)
            await asyncio.sleep(0.02)


class Connection:
    def __init__(self, server, ws):
        self.server = server
        self.ws = ws
        self.keys = server.impostor if server.faults().get("impostor") else server.keys
        self.challenge = secrets.token_urlsafe(18)
        self.machine = None  # the name, once welcomed
        self.sender = None

    async def send_message(self, message):
        """Seals a FromServer for this connection's machine."""
        own = self.server.stranger.box if self.server.faults().get("wrong_box_key") else self.keys.box
        box = Box(own, PublicKey(base64.b64decode(self.sender)))
        sealed = box.encrypt(compact(message).encode())
        frame = {"type": "from_server", "sealed": {"nonce": b64(sealed.nonce), "data": b64(sealed.ciphertext)}}
        await self.ws.send(compact(frame))

    async def serve(self):
        server = self.server
        action = server.action("challenge")
        if action and action.get("hold"):
            await self.held()
            action = None
        if await server.apply_fault(self, action):
            await self.ws.wait_closed()
            return
        challenge = {"type": "challenge", "challenge": self.challenge, "server_box": self.keys.box_text,
                     "server_sign": self.keys.sign_text}
        await self.ws.send(compact(challenge))
        try:
            async for text in self.ws:
                await self.on_frame(text)
        except websockets.ConnectionClosed:
            pass
        finally:
            await self.gone()

    async def held(self):
        """Waits before the challenge until the test releases the connection; meanwhile the test
        may have it pinged."""
        self.release = asyncio.Event()
        self.server.held.append(self)
        self.server.event({"held": True})
        await self.release.wait()

    async def gone(self):
        server = self.server
        if self.machine:
            server.event({"gone": self.machine})
        if self.machine and server.connections.get(self.machine) is self:
            del server.connections[self.machine]
            info = server.machines[self.machine]
            info["online"] = False
            info["last_seen"] = int(time.time())
            await server.presence(self.machine)

    async def on_frame(self, text):
        try:
            frame = json.loads(text)
            kind = frame["type"]
        except (ValueError, KeyError, TypeError):
            self.server.event({"unreadable": text})
            return
        if kind == "to_server":
            await self.on_request(frame)
        elif kind == "relay" and self.machine:
            await self.on_relay(frame)

    def open_request(self, frame):
        try:
            box = Box(self.keys.box, PublicKey(base64.b64decode(frame["sender"], validate=True)))
            sealed = frame["sealed"]
            plain = box.decrypt(base64.b64decode(sealed["data"]), base64.b64decode(sealed["nonce"]))
            return json.loads(plain)
        except (nacl.exceptions.CryptoError, ValueError, KeyError, TypeError):
            return None

    async def on_request(self, frame):
        server = self.server
        if self.machine and frame.get("sender") != server.machines[self.machine]["box_key"]:
            server.event({"foreign_sender": frame.get("sender")})
            return
        request = self.open_request(frame)
        if request is None:
            server.event({"unopenable": frame})
            return
        self.sender = frame["sender"]
        kind = request.get("type")
        shown = {k: v for k, v in request.items() if k not in ("password", "code")}
        server.event({"machine": self.machine, "sender": self.sender, "request": shown})
        if await server.apply_fault(self, server.action(kind)):
            return
        answer = await self.answer(kind, request)
        if answer is not None:
            await self.send_message(answer)

    async def answer(self, kind, request):
        server = self.server
        if kind == "join":
            return await self.join(request)
        if kind == "hello":
            return await self.hello(request)
        if self.machine is None:
            return {"type": "error", "message": "say hello first"}
        if kind == "take_command":
            if not server.code_accepted(request.get("password"), request.get("code")):
                return {"type": "refused", "reason": "wrong password or code"}
            expires = int(time.time()) + server.config["cert_lifetime"]
            server.session = {"machine": self.machine, "session": secrets.token_hex(8), "expires": expires}
            return {"type": "command", "cert": server.cert(**server.session)}
        if kind == "renew":
            if not server.session or server.session["machine"] != self.machine:
                return {"type": "refused", "reason": "no grend session"}
            server.session["expires"] = int(time.time()) + server.config["cert_lifetime"]
            return {"type": "command", "cert": server.cert(**server.session)}
        if kind == "drop_command":
            if server.session and server.session["machine"] == self.machine:
                server.session = None
            return {"type": "fleet", "machines": server.fleet_list()}
        if kind == "get_fleet":
            return {"type": "fleet", "machines": server.fleet_list()}
        if kind == "revoke":
            target = request.get("machine") or self.machine
            await server.revoke(target)
            return None if target == self.machine else {"type": "fleet", "machines": server.fleet_list()}
        return {"type": "error", "message": f"unknown request {kind}"}

    def welcome(self, name, version):
        server = self.server
        server.machines[name] = {"name": name, "box_key": self.sender, "online": True,
                                 "last_seen": int(time.time()), "version": version, "revoked": False}
        old = server.connections.get(name)
        server.connections[name] = self
        self.machine = name
        welcome = {"type": "welcome", "machine": name, "join_string": server.join_string,
                   "fleet": server.fleet_list()}
        return old, welcome

    async def join(self, request):
        server = self.server
        if request.get("challenge") != self.challenge:
            return {"type": "refused", "reason": "the challenge does not match this connection"}
        if not server.code_accepted(request.get("password"), request.get("code")):
            return {"type": "refused", "reason": "wrong password or code"}
        name = request.get("name", "")
        known = server.machines.get(name)
        if not name:
            return {"type": "refused", "reason": "a machine needs a name"}
        if known and not known["revoked"] and known["box_key"] != self.sender:
            return {"type": "refused", "reason": f"a machine named {name} is already in the fleet"}
        _, welcome = self.welcome(name, request.get("version"))
        await server.presence(name)
        return welcome

    async def hello(self, request):
        server = self.server
        if request.get("challenge") != self.challenge:
            return {"type": "refused", "reason": "the challenge does not match this connection"}
        name = request.get("name")
        known = server.machines.get(name)
        if known is None or known["box_key"] != self.sender:
            return {"type": "refused", "reason": "this machine is not in the fleet"}
        if known["revoked"]:
            return {"type": "refused", "reason": "this machine was revoked"}
        old, welcome = self.welcome(name, request.get("version"))
        if old is not None and old is not self:
            # Not awaited: the old connection's machine may not be reading to finish the close.
            asyncio.ensure_future(old.ws.close(4000, "connected again elsewhere"))
        await server.presence(name)
        return welcome

    async def on_relay(self, frame):
        server = self.server
        relay = {"type": "relay", "id": frame.get("id"), "from": self.machine, "to": frame.get("to"),
                 "sealed": frame.get("sealed")}
        if frame.get("keep") is not None:
            relay["keep"] = frame["keep"]
        server.event({"relay": relay})
        to = relay["to"]
        target = server.connections.get(to)
        if target is None:
            reason = f"{to} is not connected" if to in server.machines else f"no machine named {to}"
            await self.ws.send(compact({"type": "undelivered", "id": relay["id"], "reason": reason}))
            return
        if await server.apply_fault(self, server.action("relay")):
            return
        await target.ws.send(compact(relay))


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    args = parser.parse_args()
    server = Server(args.folder)
    context = None
    if server.config.get("tls"):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(args.folder, "server.pem"), os.path.join(args.folder, "server.key"))

    async def handler(ws, path=None):
        await Connection(server, ws).serve()

    async with websockets.serve(handler, "127.0.0.1", 0, ssl=context, max_size=None) as listening:
        port = listening.sockets[0].getsockname()[1]
        prefix = "zhq://" if context else "zhq+ws://"
        server.join_string = f"{prefix}127.0.0.1:{port}#{server.keys.fingerprint()}"
        ready = {"port": port, "server_box": server.keys.box_text, "server_sign": server.keys.sign_text,
                 "fingerprint": server.keys.fingerprint(), "join_string": server.join_string}
        tmp = os.path.join(args.folder, "ready.json.tmp")
        with open(tmp, "w") as f:
            json.dump(ready, f)
        os.rename(tmp, os.path.join(args.folder, "ready.json"))
        print(f"listening on 127.0.0.1:{port}", flush=True)
        await server.watch_control()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
