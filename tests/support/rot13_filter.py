#!/usr/bin/env python3
# A long-running filter speaking git's protocol version 2: rot13 both ways. Each start appends a
# line to the file named by "--log=FILE", so a test can count the processes; "--refuse=smudge"
# (or clean) answers an error to every request of that command; "--die-on=PATH" dies in the middle
# of its answer for that path, "--die-before=PATH" before it answers; "--die-command=clean" (or
# smudge) limits the deaths to requests of that command.
import sys

ROT13 = bytes.maketrans(
    b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    b"nopqrstuvwxyzabcdefghijklmNOPQRSTUVWXYZABCDEFGHIJKLM")

inp = sys.stdin.buffer
out = sys.stdout.buffer


def read_packet():
    head = inp.read(4)
    if len(head) < 4:
        sys.exit(0)
    size = int(head, 16)
    return None if size == 0 else inp.read(size - 4)


def read_list():
    lines = []
    while (packet := read_packet()) is not None:
        lines.append(packet.rstrip(b"\n").decode())
    return lines


def write_packet(data):
    out.write(b"%04x" % (len(data) + 4) + data)


def write_list(lines):
    for line in lines:
        write_packet(line.encode() + b"\n")
    out.write(b"0000")
    out.flush()


options = dict(arg[2:].split("=", 1) for arg in sys.argv[1:])
if "log" in options:
    with open(options["log"], "a") as log:
        log.write("started\n")
assert read_list() == ["git-filter-client", "version=2"]
write_list(["git-filter-server", "version=2"])
offered = read_list()
write_list([c for c in offered if c in ("capability=clean", "capability=smudge")])
while True:
    request = dict(line.split("=", 1) for line in read_list())
    content = bytearray()
    while (packet := read_packet()) is not None:
        content += packet
    dies = options.get("die-command", request["command"]) == request["command"]
    if dies and request["pathname"] == options.get("die-before"):
        sys.exit(1)
    if request["command"] == options.get("refuse"):
        write_list(["status=error"])
        continue
    result = bytes(content).translate(ROT13)
    write_list(["status=success"])
    if dies and request["pathname"] == options.get("die-on"):
        write_packet(result[:len(result) // 2])
        out.flush()
        sys.exit(1)
    for at in range(0, len(result), 65516):
        write_packet(result[at:at + 65516])
    out.write(b"0000")
    write_list([])
