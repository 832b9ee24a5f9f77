#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 that relays to a target port and cuts a connection (a reset, both
ways) once the client has sent more than --cut-after bytes on it, as a server that drops a push
mid-upload does. Writes {"port": n} to ready.json in the folder once it listens, and one line to
cuts.log for every connection it cut."""

import argparse
import json
import os
import socket
import struct
import threading


def relay(client, target, args):
    upstream = socket.create_connection(("127.0.0.1", target))
    sent = [0]
    done = threading.Event()

    def cut():
        if done.is_set():
            return
        done.set()
        for s in (client, upstream):
            try:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                s.close()
            except OSError:
                pass

    def pump(source, sink, counted):
        try:
            while not done.is_set():
                data = source.recv(65536)
                if not data:
                    break
                if counted:
                    sent[0] += len(data)
                    if sent[0] > args.cut_after:
                        with open(os.path.join(args.folder, "cuts.log"), "a") as f:
                            f.write("cut\n")
                        cut()
                        return
                sink.sendall(data)
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    back = threading.Thread(target=pump, args=(upstream, client, False), daemon=True)
    back.start()
    pump(client, upstream, True)
    back.join()
    cut()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--cut-after", type=int, required=True)
    parser.add_argument("--folder", required=True)
    args = parser.parse_args()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(os.path.join(args.folder, "ready.json.part"), "w") as f:
        json.dump({"port": listener.getsockname()[1]}, f)
    os.rename(os.path.join(args.folder, "ready.json.part"), os.path.join(args.folder, "ready.json"))
    while True:
        client, _ = listener.accept()
        threading.Thread(target=relay, args=(client, args.target, args), daemon=True).start()


if __name__ == "__main__":
    main()
