// Opening book: any three files give either no move or a legal one, and the
// position is left as it was. Input: one byte choosing the position, the 12
// bytes of the .ctb file, a big-endian 16-bit length and that many bytes of
// .cto slots (after its 16-byte header), then the .ctg pages (after its
// first, unread page).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "book/bookctg.h"
#include "core/fen.h"
#include "core/position_check.h"
#include "support.h"

namespace {

// Cuts one fuzz input into the three files of an opening book, writes them to a scratch directory,
// opens the book and probes it in one of the fixed positions below. The probe is judged by
// comparing images of the game state taken before and after it, then by testing the answered move.
// The directory lasts as long as the process, and its three paths are rewritten for each input
// that is long enough.
const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/1P6/8/8/8/8/6p1/4K2R b K - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1",
    "r3k2r/8/8/8/8/8/8/2KR3R b kq - 0 1",
    "8/8/8/8/8/5k2/8/3K4 w - - 0 1",
};

std::string scratch;

// rmdir removes nothing but an empty directory, so these names must match the ones the target
// writes. As an exit handler this does not run after fuzz_fail, which aborts, so the files of a
// failing input stay on disk.
void remove_scratch() {
  for (const char* ext : {"/book.ctg", "/book.cto", "/book.ctb"}) unlink((scratch + ext).c_str());
  rmdir(scratch.c_str());
}

const std::string& scratch_dir() {
  if (scratch.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zemba-fuzz-book-XXXXXX";
    if (!mkdtemp(&pattern[0])) fuzz_fail("no scratch directory");
    scratch = pattern;
    std::atexit(remove_scratch);
  }
  return scratch;
}

void write_file(const std::string& path, const std::string& header, const uint8_t* data,
                size_t size) {
  // Truncation keeps the tail of a longer earlier input out of this file. The stream closes on
  // return, before the book is opened.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), (std::streamsize)header.size());
  out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_engine_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = scratch_dir();
  if (size < 1 + 12 + 2) return 0;
  const size_t position = data[0] % (sizeof positions / sizeof positions[0]);
  const uint8_t* ctb = data + 1;
  size_t cto_size = (size_t)data[13] << 8 | data[14];
  const uint8_t* cto = data + 15;
  // The stated length may exceed what is left: in an input of 100 bytes, length bytes 1 and 0 ask
  // for 256, which is cut to 85, and the page data is then empty.
  if (cto_size > size - 15) cto_size = size - 15;
  const uint8_t* ctg = cto + cto_size;
  const size_t ctg_size = size - 15 - cto_size;
  write_file(dir + "/book.ctb", "", ctb, 12);
  write_file(dir + "/book.cto", std::string(16, '\0'), cto, cto_size);
  write_file(dir + "/book.ctg", std::string(CTG_PAGE_SIZE, '\0'), ctg, ctg_size);

  if (!set_position_from_fen(positions[position])) fuzz_fail("a fixed position was rejected");
  if (!init_ctg_book((dir + "/book.ctg").c_str())) fuzz_fail("the book did not open");
  // Taken once the position is set and the book is open, so a difference can come from the probe
  // alone.
  const std::vector<uint8_t> before = game_state_image(false);
  const T_MOVE move = ctg_book_move(&current_position);
  const std::vector<uint8_t> after = game_state_image(false);
  if (after != before) fuzz_fail("the book changed the position", first_difference(before, after));
  if (*position_check(&current_position))
    fuzz_fail("the book broke the position", position_check(&current_position));
  if (move && !is_legal_move(&current_position, move))
    fuzz_fail("the book answered an illegal move", std::to_string(move));
  if (move && move_promotion(move) != 0 && move_promotion(move) != QUEEN)
    fuzz_fail("the book promoted to a piece other than a queen");
  ctg_close_files();
  return 0;
}
