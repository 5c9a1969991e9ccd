// Position signature in the book frame: header byte, a prefix code for each
// of the 64 squares (file a rank 1 to 8, then file b, ...), then the
// en-passant file and the castling rights, ending on a byte boundary.
#include <cstring>
#include <initializer_list>

#include "book/bookctg.h"
#include "book/ctg_frame.h"

namespace {

struct BitCode {
  uint8 bits;  // in stream order, most significant first
  uint8 length;
};

// By frame colour and piece type; type 0 is the empty square.
constexpr BitCode piece_codes[2][7] = {
    {{0x0, 1}, {0x6, 3}, {0x12, 5}, {0x14, 5}, {0x16, 5}, {0x22, 6}, {0x20, 6}},
    {{0x0, 1}, {0x7, 3}, {0x13, 5}, {0x15, 5}, {0x17, 5}, {0x23, 6}, {0x21, 6}},
};

struct BitWriter {
  uint8* data;
  int p;
  void put(unsigned bits, int length) {
    for (int i = length - 1; i >= 0; i--, p++)
      if (bits >> i & 1) data[p >> 3] |= (uint8)(0x80 >> (p & 7));
  }
};

}  // namespace

void position_to_ctg_signature(const ST_POSITION* pos, ctg_signature_t* sig) {
  std::memset(sig, 0, sizeof *sig);
  const bool flip = ctg_flip(pos);
  const bool mirror = ctg_mirror(pos);
  // At most 64 six-bit codes plus 8 + 15 bits: well inside the 512 bits of data.
  BitWriter w{sig->data, 8};
  for (int f = 0; f < 8; f++)
    for (int r = 0; r < 8; r++) {
      int code = pos->board[ctg_frame_square(f, r, flip, mirror)];
      const BitCode& c = code == EMPTY_SQUARE
                             ? piece_codes[0][0]
                             : piece_codes[piece_colour(code) ^ (flip ? 1 : 0)][piece_type(code)];
      w.put(c.bits, c.length);
    }

  const bool has_ep = pos->ep_square != 0;
  int ep_file = file_of((int)pos->ep_square);
  if (mirror) ep_file = 7 - ep_file;

  // The opponent's rights first, short before long, told from the mover's side.
  const int own = 2 * (int)pos->side, opp = 2 * (int)(pos->side ^ 1);
  unsigned castle = 0;
  for (int bit : {opp, opp + 1, own, own + 1})
    castle = castle << 1 | ((pos->castle_lost >> bit & 1) ^ 1);
  const bool has_castle = castle != 0;

  int f = (has_ep ? 3 : 0) + (has_castle ? 4 : 0);
  if (8 - (w.p & 7) < f) w.p = (w.p + 7) & ~7;
  int z = 8 - (w.p & 7) - f;
  if (z < 0) z += 8;
  w.p += z;  // zeros: the record was cleared
  if (has_ep) w.put((unsigned)ep_file, 3);
  if (has_castle) w.put(castle, 4);

  sig->length = w.p >> 3;
  // More than 31 bytes cannot occur with at most 32 men; such a header would
  // match no stored entry.
  sig->data[0] = (uint8)(sig->length + (has_ep ? 32 : 0) + (has_castle ? 64 : 0));
}
