#!/usr/bin/env python3
"""Describe a RIFF chunk file from its byte layout alone, as a check on the C++ writer.

Layout (all numbers unsigned 32-bit little-endian): "RIFF", S, the form identifier, then per
chunk its id, its length and the data bytes with no padding, and after the 8 + S bytes one
byte 0 that S does not count.

Prints one line per part, fields separated by "|":
    HEAD|<tag>|<S>|<form>
    CHUNK|<id>|<length>|<data in hex>
    TAIL|<bytes after 8 + S, in hex>
and exits 1 with an ERROR line when the sizes do not fit the file.
"""
import struct
import sys


def text(raw):
    return raw.decode("latin-1")


def describe(data):
    if len(data) < 12:
        raise ValueError("shorter than the header")
    tag, size, form = struct.unpack_from("<4sI4s", data, 0)
    print(f"HEAD|{text(tag)}|{size}|{text(form)}")
    end = 8 + size
    if end > len(data):
        raise ValueError(f"S={size} runs past the file of {len(data)} bytes")
    pos = 12
    while pos < end:
        if pos + 8 > end:
            raise ValueError(f"a chunk head at {pos} runs past S")
        chunk_id, length = struct.unpack_from("<4sI", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if pos + 8 + length > end:
            raise ValueError(f"chunk {text(chunk_id)} of {length} bytes runs past S")
        print(f"CHUNK|{text(chunk_id)}|{length}|{body.hex()}")
        pos += 8 + length
    print(f"TAIL|{data[end:].hex()}")


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        describe(data)
    except (ValueError, struct.error) as e:
        print(f"ERROR|{e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
