#include "envelope/Base64.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits: halves the table look-ups of the hot loop.
struct PairTable {
  std::array<char, 4096 * 2> pairs{};
  constexpr PairTable() {
    for (int i = 0; i < 4096; ++i) {
      pairs[2 * i] = kAlphabet[i >> 6];
      pairs[2 * i + 1] = kAlphabet[i & 63];
    }
  }
};
constexpr PairTable kPairs;

// Value of each byte in the alphabet; -1 outside it, -2 for the padding character.
struct DecodeTable {
  std::array<signed char, 256> v{};
  constexpr DecodeTable() {
    for (auto& x : v) x = -1;
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    v['='] = -2;
  }
};
constexpr DecodeTable kDecode;

// The value of a letter already moved to its place in a four-letter group, one table per
// place, so a whole group is four look-ups and three ORs. Anything but a letter sets kBad.
constexpr std::uint32_t kBad = 0x80000000u;
struct GroupTables {
  std::array<std::uint32_t, 128> t[4]{};
  constexpr GroupTables() {
    for (int place = 0; place < 4; ++place)
      for (int c = 0; c < 128; ++c) {
        const int v = kDecode.v[c];
        t[place][c] = v < 0 ? kBad : std::uint32_t(v) << (6 * (3 - place));
      }
  }
};
constexpr GroupTables kGroups;

#if defined(__x86_64__) && defined(__GNUC__)
#define PELLORA_BASE64_AVX2 1

bool hasAvx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

#define PELLORA_AVX2 __attribute__((target("avx2")))

// Bytes from `lo` to `hi` (both below 128).
PELLORA_AVX2 inline __m256i between(__m256i c, char lo, char hi) {
  return _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(char(lo - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(char(hi + 1)), c));
}

PELLORA_AVX2 inline __m256i only(__m256i mask, char value) { return _mm256_and_si256(mask, _mm256_set1_epi8(value)); }

// Decodes blocks of 32 UTF-16 characters that are all letters of the alphabet, 24 bytes
// each, and stops before the first block that holds anything else (left to the scalar
// code). Writes up to 8 bytes past what it decodes.
PELLORA_AVX2 void decodeLetterBlocks(const char16_t*& p, const char16_t* end, unsigned char*& o) {
  const __m256i nonAscii = _mm256_set1_epi16(short(0xff80));
  while (end - p >= 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    if (!_mm256_testz_si256(_mm256_or_si256(a, b), nonAscii)) break;
    // The 32 characters as bytes, in their order.
    const __m256i c = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8);
    const __m256i upper = between(c, 'A', 'Z'), lower = between(c, 'a', 'z'), digit = between(c, '0', '9');
    const __m256i plus = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('+'));
    const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
    const __m256i letter =
        _mm256_or_si256(_mm256_or_si256(upper, lower), _mm256_or_si256(digit, _mm256_or_si256(plus, slash)));
    if (_mm256_movemask_epi8(letter) != -1) break;
    // Each character's value: "A" 65 -> 0, "a" 97 -> 26, "0" 48 -> 52, "+" 43 -> 62, "/" 47 -> 63.
    const __m256i shift = _mm256_or_si256(_mm256_or_si256(only(upper, -65), only(lower, -71)),
                                          _mm256_or_si256(only(digit, 4), _mm256_or_si256(only(plus, 19), only(slash, 16))));
    const __m256i v = _mm256_add_epi8(c, shift);
    // Four 6-bit values to one 24-bit group per 32-bit lane, then its three bytes in order.
    const __m256i pairs = _mm256_maddubs_epi16(v, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_shuffle_epi8(
        groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    const __m256i packed = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), packed);
    o += 24;
    p += 32;
  }
}
#endif

inline char* encodeTriple(const unsigned char* p, char* out) {
  const unsigned t = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
  std::memcpy(out, &kPairs.pairs[2 * (t >> 12)], 2);
  std::memcpy(out + 2, &kPairs.pairs[2 * (t & 0xfff)], 2);
  return out + 4;
}

inline char* encodeTail(const unsigned char* p, std::size_t rest, char* out) {
  if (rest == 1) {
    const unsigned t = unsigned(p[0]) << 16;
    *out++ = kAlphabet[(t >> 18) & 63];
    *out++ = kAlphabet[(t >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (rest == 2) {
    const unsigned t = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8);
    *out++ = kAlphabet[(t >> 18) & 63];
    *out++ = kAlphabet[(t >> 12) & 63];
    *out++ = kAlphabet[(t >> 6) & 63];
    *out++ = '=';
  }
  return out;
}

}  // namespace

std::size_t encodedSize(std::size_t n, int lineLength, std::size_t breakLength) {
  const std::size_t chars = (n + 2) / 3 * 4;
  if (lineLength <= 0 || chars == 0) return chars;
  const std::size_t lines = (chars + lineLength - 1) / lineLength;
  return chars + (lines - 1) * breakLength;
}

char* encodeLinesTo(const unsigned char* data, std::size_t n, char* out, int lineLength,
                    QByteArrayView lineBreak, int& column) {
  const std::size_t triplesPerLine = lineLength > 0 ? std::size_t(lineLength) / 4 : 0;
  std::size_t i = 0;
  const std::size_t whole = n / 3 * 3;
  while (i < whole) {
    if (triplesPerLine == 0) {
      for (; i < whole; i += 3) out = encodeTriple(data + i, out);
      break;
    }
    if (column == lineLength) {
      std::memcpy(out, lineBreak.data(), lineBreak.size());
      out += lineBreak.size();
      column = 0;
    }
    // Fill the rest of the current line in one run.
    std::size_t run = (std::size_t(lineLength - column) / 4) * 3;
    if (run > whole - i) run = whole - i;
    const unsigned char* p = data + i;
    const unsigned char* end = p + run;
    for (; p != end; p += 3) out = encodeTriple(p, out);
    i += run;
    column += int(run / 3 * 4);
  }
  if (i < n) {
    if (triplesPerLine != 0 && column == lineLength) {
      std::memcpy(out, lineBreak.data(), lineBreak.size());
      out += lineBreak.size();
      column = 0;
    }
    out = encodeTail(data + i, n - i, out);
    column += 4;
  }
  return out;
}

char* encodeTo(const unsigned char* data, std::size_t n, char* out, int lineLength, QByteArrayView lineBreak) {
  int column = 0;
  return encodeLinesTo(data, n, out, lineLength, lineBreak, column);
}

QByteArray encode(QByteArrayView data, int lineLength, QByteArrayView lineBreak) {
  QByteArray out(qsizetype(encodedSize(data.size(), lineLength, lineBreak.size())), Qt::Uninitialized);
  encodeTo(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), lineLength, lineBreak);
  return out;
}

template <class Char>
const Char* Decoder::consume(const Char* p, const Char* end) {
  using U = std::make_unsigned_t<Char>;
  if (!ok_) return p;
  unsigned char* o = out_;
  for (;;) {
    // Whole groups of four letters at a time while no group is open: four groups per
    // step (a 64-character line is four steps), then single groups up to the first
    // character that is not a letter.
    if (have_ == 0 && padding_ == 0) {
#ifdef PELLORA_BASE64_AVX2
      if constexpr (std::is_same_v<Char, char16_t>)
        if (hasAvx2()) decodeLetterBlocks(p, end, o);
#endif
      // At a character outside the alphabet (mostly a line break): the caller's.
      if (p != end && (U(*p) >= 128 || kDecode.v[U(*p)] == -1)) break;
      const auto group = [](const Char* q, unsigned& seen) {
        const unsigned a = U(q[0]), b = U(q[1]), c = U(q[2]), d = U(q[3]);
        seen |= a | b | c | d;
        return kGroups.t[0][a & 127] | kGroups.t[1][b & 127] | kGroups.t[2][c & 127] | kGroups.t[3][d & 127];
      };
      const auto put = [&o](std::uint32_t x) {
        o[0] = static_cast<unsigned char>(x >> 16);
        o[1] = static_cast<unsigned char>(x >> 8);
        o[2] = static_cast<unsigned char>(x);
        o += 3;
      };
      while (end - p >= 16) {
        unsigned seen = 0;
        const std::uint32_t x0 = group(p, seen), x1 = group(p + 4, seen), x2 = group(p + 8, seen),
                            x3 = group(p + 12, seen);
        if (seen >= 128 || ((x0 | x1 | x2 | x3) & kBad)) break;
        put(x0);
        put(x1);
        put(x2);
        put(x3);
        p += 16;
      }
      while (end - p >= 4) {
        unsigned seen = 0;
        const std::uint32_t x = group(p, seen);
        if (seen >= 128 || (x & kBad)) break;
        put(x);
        p += 4;
      }
    }
    if (p == end) break;
    const unsigned u = U(*p);
    const int v = u < 128 ? kDecode.v[u] : -1;
    if (v == -1) break;  // not ours: the caller's character
    if (v == -2) {
      if (have_ < 2 || padding_ == 2) {  // "=" may only stand in the last one or two places
        ok_ = false;
        break;
      }
      ++padding_;
      if (++have_ == 4) {
        // Close the final group: 3 - padding bytes.
        const unsigned acc = acc_ << (6 * padding_);
        *o++ = static_cast<unsigned char>(acc >> 16);
        if (padding_ == 1) *o++ = static_cast<unsigned char>(acc >> 8);
        have_ = 0;
      }
    } else {
      if (padding_) {  // data after the padding
        ok_ = false;
        break;
      }
      acc_ = (acc_ << 6) | unsigned(v);
      if (++have_ == 4) {
        *o++ = static_cast<unsigned char>(acc_ >> 16);
        *o++ = static_cast<unsigned char>(acc_ >> 8);
        *o++ = static_cast<unsigned char>(acc_);
        acc_ = 0;
        have_ = 0;
      }
    }
    ++p;
  }
  out_ = o;
  return p;
}

template const char* Decoder::consume<char>(const char*, const char*);
template const char16_t* Decoder::consume<char16_t>(const char16_t*, const char16_t*);

QByteArray decode(QByteArrayView text, bool* ok) {
  if (ok) *ok = false;
  QByteArray out(text.size() / 4 * 3 + 3 + qsizetype(Decoder::kSlack), Qt::Uninitialized);
  Decoder decoder(reinterpret_cast<unsigned char*>(out.data()));
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    p = decoder.consume(p, end);
    if (!decoder.ok()) return {};
    if (p != end) ++p;  // outside the alphabet: skipped
  }
  if (!decoder.finished()) return {};
  out.truncate(qsizetype(decoder.size()));
  if (ok) *ok = true;
  return out;
}

}  // namespace Base64
