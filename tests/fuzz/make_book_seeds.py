#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_book from the entries of the test book tests/data/lines.*.

An input is: one byte choosing the position, the 12 bytes of the .ctb file, a
big-endian 16-bit length and that many bytes of .cto slots, then the .ctg
pages (the harness adds the unread headers). The seeds are one-page books: the
entry of a position and those of its children on page 0, which page-index
slots 1 and 2 name, so that every position is looked up there; or slots 3 to 6
with the lowest readable slot 3, so that the walk skips its first round."""
import json
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, '..', 'data')
out = os.path.join(here, 'corpus', 'fuzz_book')


def read(name):
    with open(os.path.join(data, name), 'rb') as f:
        return f.read()


def seed(name, selector, ctb, cto_slots, ctg_pages):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([selector]) + ctb + struct.pack('>H', len(cto_slots)) + cto_slots + ctg_pages)


ctg, cto, ctb = read('lines.ctg'), read('lines.cto'), read('lines.ctb')

# Every entry of the test book, by signature.
entries = {}
for p in range(len(ctg) // 4096 - 1):
    page = ctg[(p + 1) * 4096:(p + 2) * 4096]
    count, e = struct.unpack('>H', page[:2])[0], 4
    for _ in range(count):
        n = page[e] & 31
        size = n + page[e + n] + 33
        entries[page[e:e + n]] = page[e:e + size]
        e += size

oracle = json.load(open(os.path.join(data, 'lines.expect.json')))['entries']
one_page_bounds = struct.pack('>III', 0, 0, 3)
slots = struct.pack('>iiii', -1, 0, 0, -1)
for selector, index in ((0, 0), (1, 1)):
    wanted = [oracle[index]] + [oracle[m['child']] for m in oracle[index]['moves']]
    body = b''.join(entries[bytes.fromhex(w['signature'])] for w in wanted)
    page = struct.pack('>HH', len(wanted), 0) + body
    seed('one_page_%d' % selector, selector, one_page_bounds, slots, page.ljust(4096, b'\0'))
    seed('second_round_%d' % selector, selector, struct.pack('>III', 0, 3, 6),
         struct.pack('>iiiiiii', -1, -1, -1, 0, 0, 0, 0), page.ljust(4096, b'\0'))
    # The same page claiming more entries than it holds.
    seed('overfull_%d' % selector, selector, one_page_bounds, slots,
         struct.pack('>HH', 0xffff, 0) + body)
