#!/usr/bin/env python3
"""Sends one TUIO cursor over OSC on UDP, as a touch table would.

The cursor (session id 1) goes round a circle about the middle of the
surface, one turn every four seconds, 30 frames a second. Each frame is
one OSC bundle of "/tuio/2Dcur" messages: source, alive, set, fseq.

  python3 tuio_send.py [--host 127.0.0.1] [--port 3333] [--seconds 60]

Python's standard library only.
"""
import argparse
import math
import socket
import struct
import time


def osc_string(text):
    data = text.encode("ascii") + b"\0"
    return data + b"\0" * (-len(data) % 4)


def osc_message(address, *values):
    tags = ","
    args = b""
    for v in values:
        if isinstance(v, str):
            tags += "s"
            args += osc_string(v)
        elif isinstance(v, int):
            tags += "i"
            args += struct.pack(">i", v)
        else:
            tags += "f"
            args += struct.pack(">f", v)
    return osc_string(address) + osc_string(tags) + args


def osc_bundle(messages):
    # Time tag 1: "at once".
    data = osc_string("#bundle") + struct.pack(">Q", 1)
    for m in messages:
        data += struct.pack(">i", len(m)) + m
    return data


def cursor_frame(frame, session, x, y, dx, dy):
    return osc_bundle([
        osc_message("/tuio/2Dcur", "source", "tuio_send.py"),
        osc_message("/tuio/2Dcur", "alive", session),
        osc_message("/tuio/2Dcur", "set", session, x, y, dx, dy, 0.0),
        osc_message("/tuio/2Dcur", "fseq", frame),
    ])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=3333)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    start = time.monotonic()
    frame = 0
    while time.monotonic() - start < args.seconds:
        frame += 1
        turn = 2 * math.pi * (time.monotonic() - start) / 4
        x = 0.5 + 0.3 * math.cos(turn)
        y = 0.5 + 0.3 * math.sin(turn)
        speed = 2 * math.pi * 0.3 / 4
        out.sendto(cursor_frame(frame, 1, x, y, -speed * math.sin(turn), speed * math.cos(turn)),
                   (args.host, args.port))
        time.sleep(1 / 30)
    # The cursor is lifted: no session alive.
    out.sendto(osc_bundle([osc_message("/tuio/2Dcur", "alive"), osc_message("/tuio/2Dcur", "fseq", frame + 1)]),
               (args.host, args.port))


if __name__ == "__main__":
    main()
