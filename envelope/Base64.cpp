#include "envelope/Base64.h"

#include <array>
#include <cstring>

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

QByteArray decode(QByteArrayView text, bool* ok) {
  if (ok) *ok = false;
  QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  unsigned acc = 0;
  int have = 0;      // letters in the current group
  int padding = 0;   // "=" seen so far (only allowed to close the last group)
  std::size_t written = 0;
  for (const char c : text) {
    const int v = kDecode.v[static_cast<unsigned char>(c)];
    if (v == -1) continue;
    if (v == -2) {
      if (have < 2) return {};  // "=" may only stand in the last one or two places
      ++padding;
      ++have;
      if (padding > 2) return {};
      if (have == 4) {
        // Close the final group: 3 - padding bytes.
        acc <<= 6 * padding;
        o[written++] = static_cast<unsigned char>(acc >> 16);
        if (padding == 1) o[written++] = static_cast<unsigned char>(acc >> 8);
        have = 0;
      }
      continue;
    }
    if (padding) return {};  // data after the padding
    acc = (acc << 6) | unsigned(v);
    if (++have == 4) {
      o[written++] = static_cast<unsigned char>(acc >> 16);
      o[written++] = static_cast<unsigned char>(acc >> 8);
      o[written++] = static_cast<unsigned char>(acc);
      acc = 0;
      have = 0;
    }
  }
  if (have != 0) return {};
  out.truncate(qsizetype(written));
  if (ok) *ok = true;
  return out;
}

}  // namespace Base64
