#!/usr/bin/env python3
"""List the keys and reference chains of a book's key index from its byte layout alone, as a
check on the C++ library.

Usage: book_reader.py FILE RESERVE [--nodes]
RESERVE is the owner's area at the start of the file (512 in a book). All integers are
little-endian. Layout:
    RESERVE      2 zero bytes, nrRefs (uint16)
    RESERVE + 4  nrBuckets (uint32), nrSlots (uint16), sizeKey (uint16)
    RESERVE + 12 nrBuckets home buckets of 8 + nrSlots * (sizeKey + 4) bytes each
A key bucket: next (uint32, 0 = none), continuation flag (uint32, 0 = a search ends here), then
nrSlots slots of a location (uint32) and a key of sizeKey bytes ending in NUL (empty = free).
A reference bucket: next (uint32), then nrRefs node locations (uint32; 0 and 0xFFFFFFFF hold no
node). Keys whose first character is 'N' or '<' name one node; every other key's location is
the first bucket of its chain.

Prints, sorted, one line per key:
    KEY|<key>|<location>
and one line per chain key:
    CHAIN|<key>|<node>,<node>,...

With --nodes the file is a book: its header (at 0, the field names and the values as two
NUL-ended texts delimited by '|') gives nrParts and shared, and each key that names one node
(the node's location) is checked too. A node is a lock byte when shared is 1, then nrParts
entries of where (uint32; 0 = never written) and type (top 8 bits) with reserve (low 24 bits);
a part written must lie after its node and end, with its reserve, inside the file. Prints
    NODE|<key>|<type>;<where>;<reserve>|...
A broken chain or node ends the script with an error.
"""
import struct
import sys


def chain_nodes(data, first, nr_refs):
    size = 4 + 4 * nr_refs
    nodes, at, seen = [], first, set()
    while at:
        if at in seen or at + size > len(data):
            raise ValueError(f"chain bucket at {at} loops or runs past the file")
        seen.add(at)
        nxt, *slots = struct.unpack_from(f"<I{nr_refs}I", data, at)
        nodes += [s for s in slots if s not in (0, 0xFFFFFFFF)]
        at = nxt
    return nodes


def header_fields(data):
    names, values = data[:512].split(b"\0")[:2]
    return dict(zip(names.decode("latin-1").split("|"), values.decode("latin-1").split("|")))


def node_line(data, key, node, nr_parts, head):
    entries = []
    if node + head + 8 * nr_parts > len(data):
        raise ValueError(f"node {key} at {node} runs past the file")
    for part in range(nr_parts):
        where, word = struct.unpack_from("<II", data, node + head + 8 * part)
        size = word & 0xFFFFFF
        if where and (where <= node or where + size > len(data)):
            raise ValueError(f"part {part} of node {key} at {where} (+{size}) lies outside")
        entries.append(f"{word >> 24};{where};{size}")
    return f"NODE|{key}|{'|'.join(entries)}"


def read(path, reserve, check_nodes=False):
    with open(path, "rb") as f:
        data = f.read()
    if check_nodes:
        fields = header_fields(data)
        nr_parts, head = int(fields["nrParts"]), 1 if fields["shared"] == "1" else 0
    _, nr_refs = struct.unpack_from("<HH", data, reserve)
    nr_buckets, nr_slots, size_key = struct.unpack_from("<IHH", data, reserve + 4)
    bucket_size = 8 + nr_slots * (size_key + 4)
    home_start = reserve + 12
    home_end = home_start + nr_buckets * bucket_size
    lines = []
    for home in range(nr_buckets):
        at, seen = home_start + home * bucket_size, set()
        while True:
            nxt, flag = struct.unpack_from("<II", data, at)
            for i in range(nr_slots):
                slot = at + 8 + i * (size_key + 4)
                (location,) = struct.unpack_from("<I", data, slot)
                raw = data[slot + 4:slot + 4 + size_key].split(b"\0", 1)[0]
                if not raw:
                    continue
                key = raw.decode("latin-1")
                lines.append(f"KEY|{key}|{location}")
                if check_nodes and key[0] in "N<" and location:
                    lines.append(node_line(data, key, location, nr_parts, head))
                if key[0] not in "N<":
                    nodes = chain_nodes(data, location, nr_refs)
                    lines.append(f"CHAIN|{key}|{','.join(map(str, nodes))}")
            if flag == 0 or nxt == 0 or nxt < home_end or nxt + bucket_size > len(data) or nxt in seen:
                break
            seen.add(nxt)
            at = nxt
    return sorted(lines)


if __name__ == "__main__":
    for line in read(sys.argv[1], int(sys.argv[2]), "--nodes" in sys.argv[3:]):
        print(line)
