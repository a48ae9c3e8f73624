/*
 * Appends compact JSON text to one buffer as the calls come in, building no tree. Values, names
 * and opening brackets first pass through separate(), which places commas from a stack of flags,
 * one per open container, and a flag set between a name and its value. Begin and end calls must
 * pair up, and take() hands the finished text over.
 */
#include "platform/foundation/JSONWriter.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace platform {

namespace {
constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void JSONWriter::separate() {
  // The name has already taken the member's comma, so its value only clears the flag.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // A top-level value has no container and needs no comma. In [1,2] the 1 finds true and clears
  // it, the 2 finds false and writes the comma.
  if (first_.empty()) return;
  if (!first_.back()) out_.append(',');
  first_.back() = false;
}

void JSONWriter::beginObject() {
  separate();
  out_.append('{');
  first_.push_back(true);
}

void JSONWriter::endObject() {
  first_.pop_back();
  out_.append('}');
}

void JSONWriter::beginArray() {
  separate();
  out_.append('[');
  first_.push_back(true);
}

void JSONWriter::endArray() {
  first_.pop_back();
  out_.append(']');
}

void JSONWriter::key(QLatin1StringView name) {
  separate();
  bool plain = true;  // names are written as they are unless one needs escaping
  // A Latin-1 byte from 0x80 up is not valid UTF-8 by itself, so a name holding one goes through
  // string().
  for (const char c : name) plain = plain && c >= 0x20 && c != '"' && c != '\\' && static_cast<unsigned char>(c) < 0x80;
  if (plain) {
    out_.append('"');
    out_.append(name.data(), name.size());
    out_.append('"');
  } else {
    string(QString(name));
  }
  out_.append(':');
  afterKey_ = true;
}

void JSONWriter::value(const QString& text) {
  separate();
  string(text);
}

void JSONWriter::value(qint64 number) {
  separate();
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  out_.append(digits, result.ptr - digits);
}

void JSONWriter::value(double number) {
  // Decided before separate(), because null() calls it too and a second call inside a container
  // would write a stray comma.
  if (!std::isfinite(number)) return null();
  separate();
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);  // shortest exact form
  out_.append(digits, result.ptr - digits);
}

void JSONWriter::value(bool flag) {
  separate();
  out_.append(flag ? "true" : "false");
}

void JSONWriter::null() {
  separate();
  out_.append("null");
}

QByteArray JSONWriter::take() {
  first_.clear();
  afterKey_ = false;
  return std::exchange(out_, QByteArray());
}

void JSONWriter::string(QStringView text) {
  // Written straight into the buffer: at most six bytes ("\\uXXXX") per UTF-16 unit.
  const qsizetype start = out_.size();
  out_.resize(start + text.size() * 6 + 2);
  char* d = out_.data() + start;
  const auto unitEscape = [&d](char16_t unit) {
    *d++ = '\\';
    *d++ = 'u';
    *d++ = kHex[(unit >> 12) & 0xF];
    *d++ = kHex[(unit >> 8) & 0xF];
    *d++ = kHex[(unit >> 4) & 0xF];
    *d++ = kHex[unit & 0xF];
  };
  *d++ = '"';
  const char16_t* p = text.utf16();
  const char16_t* end = p + text.size();
  while (p < end) {
    const char16_t u = *p++;
    if (u < 0x80) {
      if (u >= 0x20 && u != '"' && u != '\\') {
        *d++ = char(u);
        continue;
      }
      *d++ = '\\';
      switch (u) {
        case '"': *d++ = '"'; break;
        case '\\': *d++ = '\\'; break;
        case '\b': *d++ = 'b'; break;
        case '\f': *d++ = 'f'; break;
        case '\n': *d++ = 'n'; break;
        case '\r': *d++ = 'r'; break;
        case '\t': *d++ = 't'; break;
        default:
          --d;
          unitEscape(u);
      }
      continue;
    }
    char32_t c = u;
    // The pair D83D DE00 becomes U+1F600, four bytes F0 9F 98 80; a half without its partner has
    // no UTF-8 form and is escaped instead.
    if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
      c = QChar::surrogateToUcs4(u, *p++);
    } else if (QChar::isSurrogate(u)) {
      unitEscape(u);  // a lone half stays exactly what it was
      continue;
    }
    if (c < 0x800) {
      *d++ = char(0xC0 | (c >> 6));
      *d++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *d++ = char(0xE0 | (c >> 12));
      *d++ = char(0x80 | ((c >> 6) & 0x3F));
      *d++ = char(0x80 | (c & 0x3F));
    } else {
      *d++ = char(0xF0 | (c >> 18));
      *d++ = char(0x80 | ((c >> 12) & 0x3F));
      *d++ = char(0x80 | ((c >> 6) & 0x3F));
      *d++ = char(0x80 | (c & 0x3F));
    }
  }
  *d++ = '"';
  // Cuts the worst-case size back to what was written.
  out_.resize(d - out_.constData());
}

}  // namespace platform
