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

// The decoding of decode(), fed piece by piece, for a caller that walks the text itself
// (for example a JSON string with its escapes) and decides what the other characters are.
class Decoder {
 public:
  // `out` must hold 3 bytes for every 4 letters that will be fed, and kSlack more.
  explicit Decoder(unsigned char* out) : out_(out), start_(out) {}
  static constexpr std::size_t kSlack = 8;

  // Consumes letters of the alphabet and "=" from [p, end) and returns where it stopped:
  // at `end`, at the first other character (the caller's to skip or act on), or at the
  // character that broke a rule (then ok() is false and stays so). Instantiated for
  // char and char16_t.
  template <class Char>
  const Char* consume(const Char* p, const Char* end);

  bool ok() const { return ok_; }
  // No rule broken and no group left incomplete.
  bool finished() const { return ok_ && have_ == 0; }
  std::size_t size() const { return std::size_t(out_ - start_); }

 private:
  unsigned char* out_;
  unsigned char* start_;
  unsigned acc_ = 0;
  int have_ = 0;     // letters in the current group
  int padding_ = 0;  // "=" seen so far (only allowed to close the last group)
  bool ok_ = true;
};

}  // namespace Base64
