#!/usr/bin/env python3
"""Writes ctg_signatures.txt: FEN | signature bytes | book hash, computed from
the CTG signature rules with nothing taken from the engine.

Run from this directory: python3 make_ctg_signatures.py > ctg_signatures.txt
"""

HASH_TABLE = [
    0x3100D2BF, 0x3118E3DE, 0x34AB1372, 0x2807A847, 0x1633F566, 0x2143B359, 0x26D56488, 0x3B9E6F59,
    0x37755656, 0x3089CA7B, 0x18E92D85, 0x0CD0E9D8, 0x1A9E3B54, 0x3EAA902F, 0x0D9BFAAE, 0x2F32B45B,
    0x31ED6102, 0x3D3C8398, 0x146660E3, 0x0F8D4B76, 0x02C77A5F, 0x146C8799, 0x1C47F51F, 0x249F8F36,
    0x24772043, 0x1FBC1E4D, 0x1E86B3FA, 0x37DF36A6, 0x16ED30E4, 0x02C3148E, 0x216E5929, 0x0636B34E,
    0x317F9F56, 0x15F09D70, 0x131026FB, 0x38C784B1, 0x29AC3305, 0x2B485DC5, 0x3C049DDC, 0x35A9FBCD,
    0x31D5373B, 0x2B246799, 0x0A2923D3, 0x08A96E9D, 0x30031A9F, 0x08F525B5, 0x33611C06, 0x2409DB98,
    0x0CA4FEB2, 0x1000B71E, 0x30566E32, 0x39447D31, 0x194E3752, 0x08233A95, 0x0F38FE36, 0x29C7CD57,
    0x0F7B3A39, 0x328E8A16, 0x1E7D1388, 0x0FBA78F5, 0x274C7E7C, 0x1E8BE65C, 0x2FA0B0BB, 0x1EB6C371,
]

# Codes as bit strings in stream order; upper case = the mover's pieces.
CODES = {
    None: "0",
    "P": "110", "N": "10010", "B": "10100", "R": "10110", "Q": "100010", "K": "100000",
    "p": "111", "n": "10011", "b": "10101", "r": "10111", "q": "100011", "k": "100001",
}

CASES = [
    # start position, white and black to move
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
    # castling subsets, both sides to move
    "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQ - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w k - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b - - 0 1",
    # en passant with a capturing pawn beside, with and without castling
    "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
    "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
    "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1",
    "4k3/8/8/6pP/8/8/8/4K3 w - g6 0 1",
    # board bits ending on a byte boundary, no field: a whole zero byte
    "4k3/p7/8/8/8/8/PP6/4K3 w - - 0 1",
    # castling field that does not fit the partial byte (pad first)
    "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
    # en-passant field inside the partial byte (the K-only one above pads first)
    "4k3/8/8/8/3pP3/8/8/4KN2 b - e3 0 1",
    # king on c1 without castling rights: not mirrored
    "4k3/8/8/8/8/8/8/2K5 w - - 0 1",
    # all four rights with the mover's king on the b-file: mirrored
    "rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1",
    "rkr5/8/8/8/8/8/8/RKR5 b CAca - 0 1",
    "rkr5/8/8/8/3pP3/8/8/RKR5 b CAca e3 0 1",
    # 32 men, 30 of them queens: the longest signature
    "qqqqqqqk/qqqqqqqq/8/8/8/8/QQQQQQQQ/KQQQQQQQ w - - 0 1",
]


def parse(fen):
    fields = fen.split()
    board = {}
    for i, row in enumerate(fields[0].split("/")):
        rank, file = 7 - i, 0
        for ch in row:
            if ch.isdigit():
                file += int(ch)
            else:
                board[(file, rank)] = ch
                file += 1
    side = 0 if fields[1] == "w" else 1
    kings = {c: f for (f, r), c in board.items() if c in "Kk"}
    rights = set()  # (colour, "short"/"long")
    for ch in fields[2]:
        if ch == "-":
            continue
        colour = 0 if ch.isupper() else 1
        king_file = kings["K" if colour == 0 else "k"]
        if ch in "Kk":
            rights.add((colour, "short"))
        elif ch in "Qq":
            rights.add((colour, "long"))
        else:
            rook_file = ord(ch.lower()) - ord("a")
            rights.add((colour, "short" if rook_file > king_file else "long"))
    ep_file = None
    if fields[3] != "-":
        ep_file = ord(fields[3][0]) - ord("a")
    return board, side, rights, ep_file, kings


def signature(fen):
    board, side, rights, ep_file, kings = parse(fen)
    flip = side == 1
    mover_king_file = kings["K" if side == 0 else "k"]
    mirror = len(rights) == 4 and mover_king_file < 4
    bits = ""
    for f in range(8):
        for r in range(8):
            bf = 7 - f if mirror else f
            br = 7 - r if flip else r
            piece = board.get((bf, br))
            if piece is not None and flip:
                piece = piece.swapcase()
            bits += CODES[piece]
    tail = ""
    if ep_file is not None:
        tail += format(7 - ep_file if mirror else ep_file, "03b")
    opp, own = 1 - side, side
    castle = "".join("1" if (c, k) in rights else "0"
                     for c, k in ((opp, "short"), (opp, "long"), (own, "short"), (own, "long")))
    if "1" in castle:
        tail += castle
    p = 8 + len(bits)
    if 8 - p % 8 < len(tail):
        bits += "0" * (8 - p % 8)
        p = 8 + len(bits)
    z = 8 - p % 8 - len(tail)
    if z < 0:
        z += 8
    bits += "0" * z + tail
    length = (8 + len(bits)) // 8
    header = length + (32 if ep_file is not None else 0) + (64 if "1" in castle else 0)
    data = [header] + [int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)]
    assert len(data) == length
    return bytes(data)


def book_hash(data):
    h, k = 0, 0
    for b in data:
        k = (k + 61 - 4 * (b & 15)) % 64
        h = (h + HASH_TABLE[k]) % 2**32
        k = (k + 61 - 4 * (b >> 4)) % 64
        h = (h + HASH_TABLE[k]) % 2**32
    return h


if __name__ == "__main__":
    print("# FEN | signature | hash  (written by make_ctg_signatures.py)")
    for fen in CASES:
        sig = signature(fen)
        print(f"{fen} | {sig.hex().upper()} | {book_hash(sig):08X}")
