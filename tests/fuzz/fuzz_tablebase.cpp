// Compressed tablebase files: the header reader and the block decoder take
// any bytes without reading or writing outside their buffers. The input is a
// file after its 64-byte banner, which the harness puts in front; the header
// checksum is rewritten over the input's header, so that damaged sizes, codes
// and blocks get past it and reach the reader and the decoder. Every block of
// a file that opens is read and decoded, in two steps, into a buffer the size
// of the block.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "support.h"
#include "tablebase/tb_decoder.h"

namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Blocks decoded per input at most: enough to reach the later groups of the
// offset table without making large inputs slow.
constexpr uint32_t MAX_BLOCKS = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(emd_banner, emd_banner + EMD_BANNER_SIZE);
  file.insert(file.end(), data, data + size);
  if (file.size() >= EMD_FIXED_HEADER) {
    const uint64_t h = be32(&file[64]);
    if (h >= EMD_MIN_HEADER && h <= file.size()) {
      const uint32_t crc = emd_crc32(file.data(), h - 4);
      for (int k = 0; k < 4; k++) file[h - 4 + k] = (uint8_t)(crc >> (24 - 8 * k));
    }
  }
  ST_EMD_SOURCE src;
  src.bytes = file.data();
  src.size = file.size();
  ST_EMD_INFO* info = nullptr;
  if (emd_open(&info, src) != EMD_OK) {
    if (info) fuzz_fail("a failed open left decode information behind");
    return 0;
  }
  if (info->block_bits > 16 || info->block_size != 1u << info->block_bits)
    fuzz_fail("an opened file has an impossible block size");
  auto dec = std::make_unique<ST_EMD_DECODER>();
  // The exact block size (no block larger than the decoder's buffer reads):
  // any write past it is a heap overflow.
  std::vector<uint8_t> out(std::min<uint32_t>(info->block_size, EMD_BLOCK_SIZE));
  for (uint32_t i = 0; i < info->block_count && i < MAX_BLOCKS; i++) {
    emd_decoder_reset(dec.get(), out.data());
    if (emd_read_block(dec.get(), info, src, i) != EMD_OK) continue;
    const int32_t n = dec->size;
    if (n < 1 || (size_t)n > out.size()) fuzz_fail("a block of impossible size", std::to_string(n));
    if (emd_decode_block(dec.get(), info, (n + 1) / 2) != EMD_OK) continue;
    emd_decode_block(dec.get(), info, n);
  }
  emd_free_info(info);
  return 0;
}
