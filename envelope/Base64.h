#pragma once
// Standard Base64 as the envelope needs it: encoding with optional fixed-length lines
// and a chosen break text, and a decoder that skips characters outside the alphabet.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

namespace Base64 {

// Number of characters `encodeTo` writes for `n` input bytes.
std::size_t encodedSize(std::size_t n, int lineLength = 0, std::size_t breakLength = 0);

// Writes the Base64 of `data` to `out` (which must hold encodedSize(...) bytes), with a
// break after every `lineLength` characters except after the last line. `lineLength` must
// be a multiple of 4 (or 0 for one line). Returns the end of what was written.
char* encodeTo(const unsigned char* data, std::size_t n, char* out, int lineLength = 0,
               QByteArrayView lineBreak = {});

// Encodes with lines; `column` carries the position inside the current line between
// calls so a long input can be encoded piecewise. Every piece but the last must be a
// multiple of 3 bytes long.
char* encodeLinesTo(const unsigned char* data, std::size_t n, char* out, int lineLength,
                    QByteArrayView lineBreak, int& column);

QByteArray encode(QByteArrayView data, int lineLength = 0, QByteArrayView lineBreak = {});

// Decodes `text`, skipping every character that is not a Base64 letter or "=". What is
// left must be a whole number of four-character groups with padding only at its end;
// otherwise `ok` is false and the result empty.
QByteArray decode(QByteArrayView text, bool* ok = nullptr);

}  // namespace Base64
