// Book signature and hash. Expected bytes come from two sources made without
// the engine's code: ctg_signatures.txt, written by make_ctg_signatures.py
// (an independent implementation of the signature rules, itself checked
// against the oracle book), and the oracle book's own lines.expect.json.
#include <gtest/gtest.h>

#include <sstream>

#include "book/bookctg.h"
#include "book_test_setup.h"
#include "book_test_util.h"
#include "core/fen.h"

namespace {

void expect_signature(const std::string& fen, const std::string& hex, uint32_t hash) {
  SCOPED_TRACE(fen);
  ASSERT_TRUE(set_position_from_fen(fen.c_str()));
  ctg_signature_t sig;
  position_to_ctg_signature(&current_position, &sig);
  std::vector<uint8_t> want = booktest::from_hex(hex);
  ASSERT_EQ(sig.length, (int)want.size());
  for (int i = 0; i < 64; i++) EXPECT_EQ(sig.data[i], i < sig.length ? want[i] : 0) << "byte " << i;
  EXPECT_EQ(ctg_signature_hash(&sig), hash);
}

TEST(BookSignature, StartPositionBytesAndHash) {
  booktest::init_tables();
  expect_signature("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                   "56B60F7960F3A60F58B078E0C1E1A60F5960F3B60F7F", 0xEB7ED3D7);
}

// Flip, castling subsets, en passant, the padding cases, the mirror.
TEST(BookSignature, IndependentTable) {
  booktest::init_tables();
  std::istringstream in(booktest::read_file(booktest::data_path("ctg_signatures.txt")));
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find(" | "), b = line.rfind(" | ");
    ASSERT_NE(a, b);
    expect_signature(line.substr(0, a), line.substr(a + 3, b - a - 3),
                     (uint32_t)std::stoul(line.substr(b + 3), nullptr, 16));
    cases++;
  }
  EXPECT_GE(cases, 15);
}

TEST(BookSignature, OracleBookPositions) {
  booktest::init_tables();
  for (const auto& e : booktest::book_oracle()["entries"].arr)
    expect_signature(e["fen"].str, e["signature"].str,
                     (uint32_t)std::stoul(e["hash"].str, nullptr, 16));
}

// The hash reads exactly `length` bytes: bytes past it do not count.
TEST(BookSignature, HashCoversLengthOnly) {
  ctg_signature_t sig{};
  sig.length = 3;
  sig.data[0] = 3, sig.data[1] = 0xA5, sig.data[2] = 0x5A;
  uint32_t h = ctg_signature_hash(&sig);
  sig.data[3] = 0xFF;
  EXPECT_EQ(ctg_signature_hash(&sig), h);
  sig.length = 0;
  EXPECT_EQ(ctg_signature_hash(&sig), 0u);
}

}  // namespace
