#include "core/image/image_codec_internal.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include <jerror.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace image_codec {
namespace internal {

namespace {

#if JPEG_LIB_VERSION >= 70
int ScaledSize(const jpeg_component_info* comp) { return comp->DCT_h_scaled_size; }
#else
int ScaledSize(const jpeg_component_info* comp) { return comp->DCT_scaled_size; }
#endif

// Coefficients kept a side for a component decoded at its DCT size.
int KeptSide(const jpeg_component_info* comp, bool dc_only) {
  return dc_only ? 1 : std::min(8, std::max(1, ScaledSize(comp)));
}

JDIMENSION RoundUp(JDIMENSION value, int multiple) {
  return multiple > 0 ? (value + multiple - 1) / multiple * multiple : value;
}

// Bits of the coefficients (natural order) in the top-left side x side.
constexpr uint64 KeptBits(int side) {
  uint64 bits = 0;
  for (int u = 0; u < side; ++u) {
    for (int v = 0; v < side; ++v) bits |= uint64(1) << (u * DCTSIZE + v);
  }
  return bits;
}

// One bit a coefficient of |block|: set where it is not zero.
uint64 NonZeroBits(const JCOEF* block) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint64 bits = 0;
  for (int i = 0; i < DCTSIZE2; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    bits |= static_cast<uint64>(~_mm_movemask_epi8(zeros) & 0xFFFF) << i;
  }
  return bits;
#else
  uint64 bits = 0;
  for (int i = 0; i < DCTSIZE2; ++i) bits |= static_cast<uint64>(block[i] != 0) << i;
  return bits;
#endif
}

// Sets |block| to 1 at the coefficients of |bits| and 0 at the others.
void SetToBits(uint64 bits, JCOEF* block) {
#if defined(__SSE2__)
  const __m128i lanes = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
  const __m128i one = _mm_set1_epi16(1);
  for (int u = 0; u < DCTSIZE; ++u) {
    const __m128i row = _mm_set1_epi16(static_cast<short>((bits >> (u * DCTSIZE)) & 0xFF));
    const __m128i set = _mm_cmpeq_epi16(_mm_and_si128(row, lanes), lanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + u * DCTSIZE), _mm_and_si128(set, one));
  }
#else
  for (int i = 0; i < DCTSIZE2; ++i) block[i] = static_cast<JCOEF>((bits >> i) & 1);
#endif
}

// Unpacks |count| blocks' kept coefficients into |blocks|, which are zero
// outside the kept square. With |masks| the coefficients not kept that are
// not zero get a stand-in: any value but zero, as a refinement only adds to
// its magnitude.
template <int kSide>
void UnpackRow(const JCOEF* kept, const uint64* masks, JBLOCKROW blocks, JDIMENSION count) {
  for (JDIMENSION b = 0; b < count; ++b, kept += kSide * kSide) {
    JCOEF* block = blocks[b];
    if (masks) {
      const uint64 stand_ins = masks[b] & ~KeptBits(kSide);
      if (stand_ins) SetToBits(stand_ins, block);
    }
    for (int u = 0; u < kSide; ++u) {
      memcpy(block + u * DCTSIZE, kept + u * kSide, kSide * sizeof(JCOEF));
    }
  }
}

// Packs |count| blocks written to back into their kept coefficients (and
// |masks|, when given), leaving the blocks zero outside the kept square
// again: those with nothing there are left as they are.
template <int kSide>
void PackRow(JBLOCKROW blocks, JDIMENSION count, JCOEF* kept, uint64* masks) {
  for (JDIMENSION b = 0; b < count; ++b, kept += kSide * kSide) {
    JCOEF* block = blocks[b];
    for (int u = 0; u < kSide; ++u) {
      memcpy(kept + u * kSide, block + u * DCTSIZE, kSide * sizeof(JCOEF));
    }
    if (kSide < DCTSIZE) {
      const uint64 nonzero = NonZeroBits(block);
      if (masks) masks[b] = nonzero;
      if (nonzero & ~KeptBits(kSide)) memset(block, 0, sizeof(JBLOCK));
    }
  }
}

// Faults in the pages of [begin, end) at once, ahead of their first writes:
// the kernel fills them far cheaper in one call than at a fault a page.
// Only a hint: where it is not known, each page faults in when written.
void Prefault(const void* begin, const void* end) {
#if defined(MADV_POPULATE_WRITE)
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)end;
#endif
}

// Rows of |bytes_a_row| that are prefaulted at a time: about 1 MiB.
JDIMENSION PrefaultRows(size_t bytes_a_row) {
  return static_cast<JDIMENSION>(
      std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(1, bytes_a_row)));
}

using UnpackRowFn = void (*)(const JCOEF*, const uint64*, JBLOCKROW, JDIMENSION);
using PackRowFn = void (*)(JBLOCKROW, JDIMENSION, JCOEF*, uint64*);

template <int kSide>
constexpr std::pair<UnpackRowFn, PackRowFn> RowCopies() {
  return {&UnpackRow<kSide>, &PackRow<kSide>};
}

// The copies for |side| (1 to DCTSIZE) coefficients kept a side.
std::pair<UnpackRowFn, PackRowFn> RowCopiesFor(int side) {
  static constexpr std::pair<UnpackRowFn, PackRowFn> kBySide[DCTSIZE] = {
      RowCopies<1>(), RowCopies<2>(), RowCopies<3>(), RowCopies<4>(),
      RowCopies<5>(), RowCopies<6>(), RowCopies<7>(), RowCopies<8>()};
  return kBySide[side - 1];
}

}  // namespace

struct JpegCoefficientStore::Array {
  JDIMENSION rows = 0;
  JDIMENSION blocks = 0;  // a row
  JDIMENSION max_access = 0;
  int side = DCTSIZE;   // coefficients kept a side
  bool masked = false;  // a bit for each coefficient not kept
  UnpackRowFn unpack = nullptr;
  PackRowFn pack = nullptr;
  JCOEF* values = nullptr;  // rows x blocks x side x side
  uint64* masks = nullptr;  // rows x blocks, when masked
  // Rows of each whose pages are faulted in.
  JDIMENSION values_ready = 0;
  JDIMENSION masks_ready = 0;
  // The rows handed out last, unpacked. Outside the kept square the blocks
  // are zero whenever no band is out, so an unpacking writes the kept
  // coefficients alone.
  JBLOCK* band = nullptr;
  JBLOCKROW* band_rows = nullptr;
  JDIMENSION band_capacity = 0;
  JDIMENSION band_start = 0;
  JDIMENSION band_count = 0;
  // Unpacked for writing: the coefficients not kept that are not zero hold
  // a stand-in value, so that a refinement scan reads its correction bits.
  // Unpacked for reading they are zero, as the decoding's scale ignores
  // them. Unpacked for a DC scan only the DC coefficients are.
  BandUse band_use = BandUse::kReading;
  bool dirty = false;
};

JpegCoefficientStore::JpegCoefficientStore() : arrays_(new Array[MAX_COMPONENTS]) {}

JpegCoefficientStore::~JpegCoefficientStore() {
  for (int i = 0; i < MAX_COMPONENTS; ++i) {
    free(arrays_[i].values);
    free(arrays_[i].masks);
    free(arrays_[i].band);
    free(arrays_[i].band_rows);
  }
  delete[] arrays_;
}

// static
uint64 JpegCoefficientStore::BytesNeeded(j_decompress_ptr cinfo, bool dc_only) {
  uint64 total = 0;
  for (int ci = 0; ci < cinfo->num_components; ++ci) {
    const jpeg_component_info* comp = &cinfo->comp_info[ci];
    const uint64 blocks_per_row = RoundUp(comp->width_in_blocks, comp->h_samp_factor);
    const uint64 blocks = blocks_per_row * RoundUp(comp->height_in_blocks, comp->v_samp_factor);
    const int side = KeptSide(comp, dc_only);
    const bool masked = cinfo->progressive_mode && !dc_only && side < DCTSIZE;
    total += blocks * (side * side * sizeof(JCOEF) + (masked ? sizeof(uint64) : 0));
    // The band of rows unpacked.
    total += blocks_per_row * comp->v_samp_factor * sizeof(JBLOCK);
  }
  return total;
}

void JpegCoefficientStore::Install(j_decompress_ptr cinfo, bool dc_only) {
  dc_only_ = dc_only;
  refinement_ = cinfo->progressive_mode && !dc_only;
  cinfo->client_data = this;
  realize_others_ = cinfo->mem->realize_virt_arrays;
  cinfo->mem->request_virt_barray = &RequestArray;
  cinfo->mem->realize_virt_arrays = &RealizeArrays;
  cinfo->mem->access_virt_barray = &AccessArray;
}

// static
JpegCoefficientStore* JpegCoefficientStore::Of(j_common_ptr cinfo) {
  return static_cast<JpegCoefficientStore*>(cinfo->client_data);
}

// static
void JpegCoefficientStore::Fail(j_common_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  (*cinfo->err->error_exit)(cinfo);
  abort();  // an error exit never returns
}

// static
jvirt_barray_ptr JpegCoefficientStore::RequestArray(j_common_ptr cinfo, int pool_id, boolean,
                                                    JDIMENSION blocks_per_row, JDIMENSION rows,
                                                    JDIMENSION max_access) {
  JpegCoefficientStore* store = Of(cinfo);
  j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  // The coefficient controller asks for one array a component, in order.
  const int index = store->array_count_;
  if (pool_id != JPOOL_IMAGE || !cinfo->is_decompressor || index >= MAX_COMPONENTS ||
      index >= decompress->num_components) {
    Fail(cinfo, JERR_BAD_POOL_ID);
  }
  Array* array = &store->arrays_[index];
  store->array_count_ = index + 1;
  array->rows = rows;
  array->blocks = blocks_per_row;
  array->max_access = max_access;
  array->side = KeptSide(&decompress->comp_info[index], store->dc_only_);
  array->masked = store->refinement_ && array->side < DCTSIZE;
  std::tie(array->unpack, array->pack) = RowCopiesFor(array->side);
  return reinterpret_cast<jvirt_barray_ptr>(array);
}

// static
void JpegCoefficientStore::RealizeArrays(j_common_ptr cinfo) {
  JpegCoefficientStore* store = Of(cinfo);
  // libjpeg's own sample arrays, if any.
  if (store->realize_others_) (*store->realize_others_)(cinfo);
  for (int i = 0; i < store->array_count_; ++i) {
    Array* array = &store->arrays_[i];
    if (array->values) continue;
    const size_t blocks = static_cast<size_t>(array->rows) * array->blocks;
    // Zero, as the decoder expects its arrays before the first scan.
    array->values = static_cast<JCOEF*>(
        calloc(std::max<size_t>(1, blocks * array->side * array->side), sizeof(JCOEF)));
    if (array->masked) {
      array->masks = static_cast<uint64*>(calloc(std::max<size_t>(1, blocks), sizeof(uint64)));
    }
    if (!array->values || (array->masked && !array->masks)) Fail(cinfo, JERR_OUT_OF_MEMORY);
  }
}

void JpegCoefficientStore::Unload(Array* array) {
  if (array->dirty) {
    const size_t kept_a_block = static_cast<size_t>(array->side) * array->side;
    for (JDIMENSION r = 0; r < array->band_count; ++r) {
      const size_t first = static_cast<size_t>(array->band_start + r) * array->blocks;
      const JBLOCK* blocks = array->band_rows[r];
      JCOEF* kept = array->values + first * kept_a_block;
      if (array->band_use == BandUse::kDcScan) {
        for (JDIMENSION b = 0; b < array->blocks; ++b) kept[b * kept_a_block] = blocks[b][0];
      } else {
        (*array->pack)(array->band_rows[r], array->blocks, kept,
                       array->masked ? array->masks + first : nullptr);
      }
    }
  }
  array->dirty = false;
  array->band_count = 0;
}

void JpegCoefficientStore::Load(Array* array, JDIMENSION start_row, JDIMENSION num_rows,
                                BandUse use) {
  if (num_rows > array->band_capacity) {
    free(array->band);
    free(array->band_rows);
    array->band_capacity = 0;
    // Zero: what the blocks hold outside the kept square from here on.
    array->band = static_cast<JBLOCK*>(
        calloc(std::max<size_t>(1, static_cast<size_t>(num_rows) * array->blocks), sizeof(JBLOCK)));
    array->band_rows = static_cast<JBLOCKROW*>(malloc(num_rows * sizeof(JBLOCKROW)));
    if (!array->band || !array->band_rows) return;
    array->band_capacity = num_rows;
  }
  const size_t kept_a_block = static_cast<size_t>(array->side) * array->side;
  const bool stand_ins = use == BandUse::kWriting && array->masked;
  // The first scan of a component writes every row of its values, the
  // first scan of its AC coefficients every row of its masks: their pages
  // are faulted in a piece ahead of the rows asked for.
  const JDIMENSION end_row = start_row + num_rows;
  if (end_row > array->values_ready) {
    const size_t row_bytes = array->blocks * kept_a_block * sizeof(JCOEF);
    const JDIMENSION ready =
        std::min(array->rows, std::max(end_row, array->values_ready + PrefaultRows(row_bytes)));
    Prefault(array->values + array->values_ready * row_bytes / sizeof(JCOEF),
             array->values + ready * row_bytes / sizeof(JCOEF));
    array->values_ready = ready;
  }
  if (use == BandUse::kWriting && array->masked && end_row > array->masks_ready) {
    const size_t row_bytes = array->blocks * sizeof(uint64);
    const JDIMENSION ready =
        std::min(array->rows, std::max(end_row, array->masks_ready + PrefaultRows(row_bytes)));
    Prefault(array->masks + static_cast<size_t>(array->masks_ready) * array->blocks,
             array->masks + static_cast<size_t>(ready) * array->blocks);
    array->masks_ready = ready;
  }
  for (JDIMENSION r = 0; r < num_rows; ++r) {
    JBLOCKROW blocks = array->band + static_cast<size_t>(r) * array->blocks;
    array->band_rows[r] = blocks;
    const size_t first = static_cast<size_t>(start_row + r) * array->blocks;
    const JCOEF* kept = array->values + first * kept_a_block;
    if (use == BandUse::kDcScan) {
      for (JDIMENSION b = 0; b < array->blocks; ++b) blocks[b][0] = kept[b * kept_a_block];
    } else {
      (*array->unpack)(kept, stand_ins ? array->masks + first : nullptr, blocks, array->blocks);
    }
  }
  array->band_start = start_row;
  array->band_count = num_rows;
  array->band_use = use;
}

// static
JBLOCKARRAY JpegCoefficientStore::AccessArray(j_common_ptr cinfo, jvirt_barray_ptr ptr,
                                              JDIMENSION start_row, JDIMENSION num_rows,
                                              boolean writable) {
  JpegCoefficientStore* store = Of(cinfo);
  Array* array = reinterpret_cast<Array*>(ptr);
  if (!array->values || num_rows == 0 || num_rows > array->max_access || start_row > array->rows ||
      num_rows > array->rows - start_row) {
    Fail(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  }
  // A progressive file's DC scan reads and writes nothing but the DC
  // coefficients (its first one writes them over the zeros).
  const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  const BandUse use = !writable                                             ? BandUse::kReading
                      : decompress->progressive_mode && decompress->Se == 0 ? BandUse::kDcScan
                                                                            : BandUse::kWriting;
  const bool held = array->band_count > 0 && start_row >= array->band_start &&
                    start_row + num_rows <= array->band_start + array->band_count &&
                    array->band_use == use;
  if (!held) {
    store->Unload(array);
    store->Load(array, start_row, num_rows, use);
    if (array->band_count == 0) Fail(cinfo, JERR_OUT_OF_MEMORY);
  }
  if (writable) array->dirty = true;
  return array->band_rows + (start_row - array->band_start);
}

bool ExtractDcScans(const unsigned char* data, size_t length, DcScans* out) {
  if (!data || length < 4 || data[0] != 0xFF || data[1] != 0xD8 || !out) return false;
  std::string& bytes = out->bytes;
  bytes.assign("\xFF\xD8", 2);
  out->cut_off = false;
  out->scans = 0;
  // Which scans each component's coefficients had: the last successive
  // approximation bit reached, -1 while none.
  int ids[MAX_COMPONENTS];
  signed char bit[MAX_COMPONENTS][DCTSIZE2];
  int components = 0;
  bool frame = false;
  size_t pos = 2;
  while (pos < length) {
    if (data[pos] != 0xFF) return false;
    while (pos < length && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= length) break;
    const unsigned char marker = data[pos++];
    if (marker == 0xD9) break;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) return false;
    if (length - pos < 2) {
      out->cut_off = true;
      break;
    }
    const size_t segment_length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
    if (segment_length < 2) return false;
    if (segment_length > length - pos) {
      out->cut_off = true;
      break;
    }
    const unsigned char* segment = data + pos;  // its length first
    const size_t segment_start = pos - 2;
    const size_t segment_end = pos + segment_length;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // A frame header: only a progressive one is walked.
      if (frame || (marker != 0xC2 && marker != 0xCA) || segment_length < 8) return false;
      components = segment[7];
      if (components < 1 || components > MAX_COMPONENTS ||
          segment_length < 8 + 3 * static_cast<size_t>(components)) {
        return false;
      }
      for (int c = 0; c < components; ++c) ids[c] = segment[8 + 3 * c];
      memset(bit, -1, sizeof(bit));
      frame = true;
    }
    if (marker != 0xDA) {
      bytes.append(reinterpret_cast<const char*>(data + segment_start),
                   segment_end - segment_start);
      pos = segment_end;
      continue;
    }
    // A scan: its header, then entropy-coded data up to the next marker
    // (0xFF 0x00 is a stuffed byte, 0xFF 0xD0-0xD7 a restart, 0xFF 0xFF fill).
    if (!frame || segment_length < 3) return false;
    const size_t in_scan = segment[2];
    if (in_scan < 1 || in_scan > MAX_COMPS_IN_SCAN || segment_length != 6 + 2 * in_scan) {
      return false;
    }
    const int ss = segment[3 + 2 * in_scan];
    const int se = segment[4 + 2 * in_scan];
    const int ah = segment[5 + 2 * in_scan] >> 4;
    const int al = segment[5 + 2 * in_scan] & 0x0F;
    if (ss > se || se >= DCTSIZE2) return false;
    ++out->scans;
    for (size_t i = 0; i < in_scan; ++i) {
      const int* id = std::find(ids, ids + components, segment[3 + 2 * i]);
      if (id == ids + components) return false;
      signed char* bits = bit[id - ids];
      for (int k = ss; k <= se; ++k) {
        if (ah == 0 || bits[k] >= 0) bits[k] = static_cast<signed char>(al);
      }
    }
    size_t next = segment_end;
    bool ended = false;
    while (true) {
      const void* ff = next < length ? memchr(data + next, 0xFF, length - next) : nullptr;
      if (!ff) {
        ended = true;
        break;
      }
      next = static_cast<const unsigned char*>(ff) - data;
      if (next + 1 >= length) {
        ended = true;
        break;
      }
      const unsigned char after = data[next + 1];
      if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
        next += 2;
      } else if (after == 0xFF) {
        next += 1;
      } else {
        break;
      }
    }
    if (ended) {
      // Data cut inside a DC scan lacks what the picture needs. Inside an
      // AC scan it may as well be the last one's data without the end
      // marker: whether scans are missing after it tells.
      if (ss == 0) out->cut_off = true;
      break;
    }
    if (ss == 0) {
      bytes.append(reinterpret_cast<const char*>(data + segment_start), next - segment_start);
    }
    pos = next;
  }
  if (!frame) return false;
  if (!out->cut_off) {
    // Whole only when every coefficient had all its scans, whether the
    // data ends at an end marker or without one.
    for (int c = 0; c < components && !out->cut_off; ++c) {
      for (int k = 0; k < DCTSIZE2; ++k) {
        if (bit[c][k] != 0) {
          out->cut_off = true;
          break;
        }
      }
    }
  }
  bytes.append("\xFF\xD9", 2);
  return true;
}

}  // namespace internal
}  // namespace image_codec
