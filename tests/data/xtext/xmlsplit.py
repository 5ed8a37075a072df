#!/usr/bin/env python3
"""Checks pieces cut from an XML file against an independent parse of the whole file.

usage: xmlsplit.py FILE PIECES
FILE holds top-level elements one after another (with a declaration, comments and
instructions between them); PIECES holds the reader's pieces, each ended by the byte 0x1E.
Each piece must parse on its own to the same element as the file's element at its place.
Prints "OK n" for n pieces that agree, else what differs, and exits 1.
"""
import re
import sys
from xml.dom import minidom


def canonical(element):
    return element.toxml()


def main():
    data = open(sys.argv[1], "rb").read()
    # The declaration may stand only at the very start: the file's elements are parsed inside
    # a root of their own.
    body = re.sub(rb"^\s*<\?xml[^>]*\?>", b"", data)
    whole = minidom.parseString(b"<pieces-root>" + body + b"</pieces-root>")
    expected = [canonical(n) for n in whole.documentElement.childNodes
                if n.nodeType == n.ELEMENT_NODE]
    pieces = open(sys.argv[2], "rb").read().split(b"\x1e")[:-1]
    got = [canonical(minidom.parseString(p).documentElement) for p in pieces]
    if got != expected:
        print("pieces differ:")
        for i in range(max(len(got), len(expected))):
            g = got[i] if i < len(got) else None
            e = expected[i] if i < len(expected) else None
            if g != e:
                print("  piece %d: got %r, expected %r" % (i + 1, g, e))
        return 1
    print("OK %d" % len(got))
    return 0


if __name__ == "__main__":
    sys.exit(main())
