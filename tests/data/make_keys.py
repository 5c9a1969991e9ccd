#!/usr/bin/env python3
"""Zobrist keys of a few positions for both key generators, written from the
generators' descriptions alone: JSF64 from its preset state, and MT19937 (the
interpreter's own Mersenne Twister, seeded by array with 291, 564, 837, 1110)
drawn as 64-bit values, high half first. 976 draws in the fill order: 14 rows
of 64 piece keys (codes 1-14), en-passant keys 1-63, 16 castling keys, the
side key."""
import random

M64 = (1 << 64) - 1

def jsf64():
    a, b, c, d = 0xf1ea5eed, 0xd4e12c77, 0xd4e12c77, 0xd4e12c77
    rotl = lambda x, k: ((x << k) | (x >> (64 - k))) & M64
    while True:
        e = (a - rotl(b, 7)) & M64
        a = b ^ rotl(c, 13)
        b = (c + rotl(d, 64 - 27)) & M64
        c = (d + e) & M64
        d = (e + a) & M64
        yield d

def mt64():
    r = random.Random()
    r.seed(291 | 564 << 32 | 837 << 64 | 1110 << 96)  # init_by_array of the four words
    while True:
        high = r.getrandbits(32)
        yield high << 32 | r.getrandbits(32)

def tables(gen):
    piece = [[next(gen) for _ in range(64)] for _ in range(14)]
    ep = [0] + [next(gen) for _ in range(63)]
    castle = [next(gen) for _ in range(16)]
    return piece, ep, castle, next(gen)

def key(fen, t):
    piece, ep, castle, side = t
    board, stm, rights, eps = fen.split()[:4]
    k = pk = 0
    for r, row in enumerate(board.split('/')):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
                continue
            code = 'pnbrqk'.index(ch.lower()) + 1 + (8 if ch.islower() else 0)
            z = piece[code - 1][(7 - r) * 8 + f]
            k ^= z
            if ch in 'pP':
                pk ^= z
            f += 1
    if eps != '-':
        k ^= ep[(int(eps[1]) - 1) * 8 + ord(eps[0]) - ord('a')]
    lost = sum(bit for c, bit in zip('KQkq', (1, 2, 4, 8)) if c not in rights)
    k ^= castle[lost]
    if stm == 'b':
        k ^= side
    return k, pk

FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
]

for name, gen in (("jsf64", jsf64()), ("mt19937", mt64())):
    t = tables(gen)
    print(name, "first %016x second %016x side %016x ep1 %016x castle0 %016x" %
          (t[0][0][0], t[0][0][1], t[3], t[1][1], t[2][0]))
    flat = [x for row in t[0] for x in row] + t[1][1:] + t[2] + [t[3]]
    print("  distinct drawn keys:", len(set(flat)), "of", len(flat))
    for fen in FENS:
        k, pk = key(fen, t)
        print("  %016x %016x  %s" % (k, pk, fen))
