/*
 * Parses JSON text in one pass into a flat array of nodes, and reads values from it on demand. The
 * recursive parser appends a node for each value before those of its contents, then records where
 * the contents end, so a reader can step over a whole subtree in one move. Strings stay in the
 * text as offset and length, and escapes are decoded when the string is asked for. The text and
 * nodes therefore live together, and the reading code relies on the checks the parser has already
 * made.
 */
#include "platform/foundation/JSONReader.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr int kMostNesting = 1024;  // as deep as the platform's reader goes

// One value. Containers are followed by their contents; an object's contents are its
// members as name, value pairs. `next` is the index just past a value and all it holds.
struct Node {
  // For {"a":[1,2],"b":3} the nodes are 0 object, 1 "a", 2 array, 3 and 4 its numbers, 5 "b", 6
  // the 3. Node 2 has count 2 and next 5; node 0 has count 2 and next 7.
  JSONValue::Type type;
  bool flag;     // a string with escapes; a number written as a 64-bit integer; a true
  quint32 next;  // the index after this value's contents
  union {
    quint32 count;  // elements or members of a container
    struct {
      quint32 pos;  // a string's first byte after its opening quote
      quint32 len;  // ... and its length up to the closing quote
    } span;
    qint64 integer;
    double real;
  };
};
static_assert(sizeof(Node) == 16);

bool isHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a digit that isHex() accepted. Setting bit 0x20 makes a letter lower case: 'F' (0x46)
// becomes 0x66, and 0x66 - 0x61 + 10 is 15.
int hexValue(unsigned char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `p` that starts with a byte >= 0x80, or 0.
int sequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  const qsizetype left = end - p;
  // 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences begin at 0xC2. Stray
  // continuation bytes and anything above 0xF4 fall through to the final 0.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && isContinuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

class Parser {
 public:
  Parser(const char* begin, qsizetype size, std::vector<Node>& nodes)
      : begin_(reinterpret_cast<const unsigned char*>(begin)), p_(begin_), end_(begin_ + size), nodes_(nodes) {}

  bool document() {
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;  // a byte-order mark
    space();
    // The root must be an object or an array; a lone string, number or literal is refused.
    if (p_ == end_ || (*p_ != '{' && *p_ != '[')) return fail("illegal value");
    if (!value(0)) return false;
    space();
    return p_ == end_ || fail("garbage at the end of the document");
  }

  // The offset is where reading stopped, counted in bytes from the start of the text, a byte-order
  // mark included.
  QString error() const { return QStringLiteral("%1 at offset %2").arg(QLatin1String(error_)).arg(p_ - begin_); }

 private:
  bool fail(const char* what) {
    error_ = what;
    return false;
  }

  void space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // Gives an index and not a reference, because a later push may move the whole vector. Containers
  // keep this index while their contents are added.
  quint32 push(JSONValue::Type type) {
    Node node{};
    node.type = type;
    nodes_.push_back(node);
    return quint32(nodes_.size() - 1);
  }
  // Must run once the contents have been pushed. For a scalar, or an empty container, next is
  // simply index + 1.
  void close(quint32 index) { nodes_[index].next = quint32(nodes_.size()); }

  bool value(int depth) {
    if (p_ == end_) return fail("illegal value");
    switch (*p_) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string();
      case 't':
        return literal("true", JSONValue::Type::Bool, true);
      case 'f':
        return literal("false", JSONValue::Type::Bool, false);
      case 'n':
        return literal("null", JSONValue::Type::Null, false);
      default:
        return number();
    }
  }

  bool literal(const char* text, JSONValue::Type type, bool flag) {
    const size_t n = std::strlen(text);
    // Only the literal's own bytes are compared. In "truex" the x is left for the caller, which
    // finds neither a comma nor a closing bracket there.
    if (size_t(end_ - p_) < n || std::memcmp(p_, text, n) != 0) return fail("illegal value");
    p_ += n;
    const quint32 index = push(type);
    nodes_[index].flag = flag;
    close(index);
    return true;
  }

  // After an element or a member: true with `more` when a comma follows, true without it at
  // the closing bracket, false at anything else.
  bool after(char close, bool& more) {
    space();
    if (p_ < end_ && (*p_ == ',' || *p_ == close)) {
      // The comma or bracket is consumed here. After a trailing comma the caller expects another
      // item, so [1,] fails in number() and {"a":1,} at the check for a quote.
      more = *p_++ == ',';
      space();
      return true;
    }
    return false;
  }

  bool object(int depth) {
    // The root container has depth 1, so the 1025th level fails. This also bounds the recursion
    // through value(), and with it the use of the stack.
    if (depth > kMostNesting) return fail("too deeply nested document");
    const quint32 index = push(JSONValue::Type::Object);
    ++p_;
    space();
    quint32 count = 0;
    // The end of the text counts as more to come, so the loop reports the error and the missing
    // byte is never read.
    bool more = p_ == end_ || *p_ != '}';
    if (!more) ++p_;
    while (more) {
      if (p_ == end_ || *p_ != '"') return fail("unterminated object");
      if (!string()) return false;
      space();
      if (p_ == end_ || *p_ != ':') return fail("missing name separator");
      ++p_;
      space();
      if (!value(depth)) return false;
      ++count;
      if (!after('}', more)) return fail("unterminated object");
    }
    // Looked up again by index, since the members may have moved the nodes.
    nodes_[index].count = count;
    close(index);
    return true;
  }

  bool array(int depth) {
    if (depth > kMostNesting) return fail("too deeply nested document");
    const quint32 index = push(JSONValue::Type::Array);
    ++p_;
    space();
    quint32 count = 0;
    bool more = p_ == end_ || *p_ != ']';
    if (!more) ++p_;
    while (more) {
      if (!value(depth)) return false;
      ++count;
      if (!after(']', more)) return fail("missing value separator");
    }
    nodes_[index].count = count;
    close(index);
    return true;
  }

  // Checks the string and notes where it lies, but decodes nothing. The quotes are outside the
  // span, and the flag tells toString() whether it has escapes to resolve.
  bool string() {
    ++p_;  // the opening quote
    const unsigned char* start = p_;
    bool escapes = false;
    while (p_ < end_) {
      const unsigned char c = *p_;
      if (c == '"') {
        const quint32 index = push(JSONValue::Type::String);
        Node& node = nodes_[index];
        node.flag = escapes;
        node.span.pos = quint32(start - begin_);
        node.span.len = quint32(p_ - start);
        close(index);
        ++p_;
        return true;
      }
      if (c == '\\') {
        escapes = true;
        if (++p_ == end_) break;
        const unsigned char e = *p_;
        if (e == 'u') {
          // Five bytes are needed from here: the u and four hex digits. toString() reads those
          // digits without checking them again.
          if (end_ - p_ < 5 || !isHex(p_[1]) || !isHex(p_[2]) || !isHex(p_[3]) || !isHex(p_[4]))
            return fail("invalid escape sequence");
          p_ += 5;
          continue;
        }
        // Any other byte after a backslash stands for itself, read as Latin-1, as with the
        // platform's reader.
        ++p_;
        continue;
      }
      if (c < 0x80) {
        ++p_;  // control characters are let through unescaped, as with the platform's reader
        continue;
      }
      const int n = sequenceLength(p_, end_);
      if (n == 0) return fail("invalid UTF8 string");
      p_ += n;
    }
    return fail("unterminated string");
  }

  bool number() {
    const unsigned char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    // A leading zero ends the integer part, so in 012 the number is 0 and the 1 left over fails in
    // the caller.
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    const quint32 index = push(JSONValue::Type::Number);
    close(index);
    if (whole) {
      qint64 integer = 0;
      const auto [end, ec] = std::from_chars(first, last, integer);
      // The whole text must be used and must fit. 9223372036854775808 is one too large for qint64,
      // so it goes on to the conversion below and is kept as a double. Empty text, as from a stray
      // letter, is refused there.
      if (ec == std::errc() && end == last && first != last) {
        nodes_[index].flag = true;
        nodes_[index].integer = integer;
        return true;
      }
    }
    // The platform's own conversion, so exactly the same numbers are refused (out of range
    // either way) and every double reads the same.
    bool ok = false;
    const double real = QByteArray::fromRawData(first, last - first).toDouble(&ok);
    if (!ok) return fail("illegal number");
    nodes_[index].real = real;
    return true;
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<Node>& nodes_;
  const char* error_ = "";
};

}  // namespace

struct JSONValueData {
  QByteArray text;
  std::vector<Node> nodes;
  const Node& node(quint32 i) const { return nodes[i]; }
};

// A value with no data behind it, such as member() gives for a missing name, is Undefined.
JSONValue::Type JSONValue::type() const { return data_ ? data_->node(index_).type : Type::Undefined; }

bool JSONValue::toBool() const { return isBool() && data_->node(index_).flag; }

bool JSONValue::isInteger() const { return isNumber() && data_->node(index_).flag; }

qint64 JSONValue::toInteger() const { return isInteger() ? data_->node(index_).integer : 0; }

double JSONValue::toDouble() const {
  if (!isNumber()) return 0;
  const Node& n = data_->node(index_);
  return n.flag ? double(n.integer) : n.real;
}

QString JSONValue::toString() const {
  if (!isString()) return {};
  const Node& n = data_->node(index_);
  const char* s = data_->text.constData() + n.span.pos;
  // Without escapes the span is plain UTF-8 and converts in one go.
  if (!n.flag) return QString::fromUtf8(s, n.span.len);
  QString out;
  out.reserve(n.span.len);
  const char* end = s + n.span.len;
  // Start of the stretch not yet copied. Stretches between escapes are converted as a whole, so no
  // multi-byte character is split.
  const char* run = s;
  for (const char* p = s; p < end;) {
    if (*p != '\\') {
      ++p;
      continue;
    }
    out.append(QString::fromUtf8(run, p - run));
    // The parser lets no string end in a lone backslash, so the next byte exists.
    const char e = p[1];
    switch (e) {
      case 'b': out.append(QChar(0x08)); break;
      case 'f': out.append(QChar(0x0C)); break;
      case 'n': out.append(QChar(0x0A)); break;
      case 'r': out.append(QChar(0x0D)); break;
      case 't': out.append(QChar(0x09)); break;
      case 'u': {
        // One UTF-16 unit, a lone surrogate included: two escapes of a pair make one character.
        char16_t unit = 0;
        for (int i = 2; i < 6; ++i) unit = char16_t(unit * 16 + hexValue(static_cast<unsigned char>(p[i])));
        out.append(QChar(unit));
        p += 4;
        break;
      }
      default: out.append(QLatin1Char(e)); break;  // '"', '\\', '/', and any other byte as Latin-1
    }
    p += 2;
    run = p;
  }
  out.append(QString::fromUtf8(run, end - run));
  return out;
}

qsizetype JSONValue::size() const {
  return isArray() || isObject() ? qsizetype(data_->node(index_).count) : 0;
}

JSONValue JSONValue::member(QLatin1StringView key) const {
  if (!isObject()) return {};
  const Node& object = data_->node(index_);
  bool ascii = true;
  for (const char c : key) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  const char* text = data_->text.constData();
  JSONValue found;
  quint32 i = index_ + 1;
  for (quint32 m = 0; m < object.count; ++m) {
    const Node& name = data_->node(i);
    const bool same = !name.flag && ascii ? qsizetype(name.span.len) == key.size() &&
                                                std::memcmp(text + name.span.pos, key.data(), name.span.len) == 0
                                          : JSONValue(data_, i).toString() == key;
    // The search goes on after a match, so the last of several members with the same name wins.
    // The value is at i + 1 because a name is a string and holds no nodes of its own.
    if (same) found = JSONValue(data_, i + 1);
    // Skips the value with all it contains, landing on the next name.
    i = data_->node(i + 1).next;
  }
  return found;
}

JSONValue JSONValue::member(const QString& key) const {
  if (!isObject()) return {};
  JSONValue found;
  quint32 i = index_ + 1;
  for (quint32 m = 0; m < data_->node(index_).count; ++m) {
    if (JSONValue(data_, i).toString() == key) found = JSONValue(data_, i + 1);
    i = data_->node(i + 1).next;
  }
  return found;
}

// Names come in document order, and a repeated name is listed each time it occurs.
QStringList JSONValue::keys() const {
  QStringList names;
  if (!isObject()) return names;
  quint32 i = index_ + 1;
  for (quint32 m = 0; m < data_->node(index_).count; ++m) {
    names << JSONValue(data_, i).toString();
    i = data_->node(i + 1).next;
  }
  return names;
}

JSONValue::ElementIterator& JSONValue::ElementIterator::operator++() {
  // In [[1,2],3] this moves from the inner array at node 1 straight to the 3 at node 4.
  index_ = data_->node(index_).next;
  return *this;
}

JSONValue::Elements JSONValue::elements() const {
  if (!isArray()) return {{nullptr, 0}, {nullptr, 0}};
  // The end is the index just past the array's contents. For an empty array both indexes are equal
  // and there is nothing to visit.
  return {{data_, index_ + 1}, {data_, data_->node(index_).next}};
}

std::optional<JSONDocument> JSONDocument::parse(const QByteArray& utf8, QString* error) {
  // Positions and indexes are 32 bits wide. Each node takes at least one byte of text, so this
  // limit also keeps the node count in range.
  if (utf8.size() >= qsizetype(std::numeric_limits<quint32>::max())) {
    if (error) *error = QStringLiteral("the document is too large");
    return std::nullopt;
  }
  auto data = std::make_shared<JSONValueData>();
  data->text = utf8;
  // Only an estimate that saves regrowth; the vector still grows when the text holds more values.
  data->nodes.reserve(size_t(utf8.size() / 10 + 4));  // about one value per ten bytes of text
  Parser parser(data->text.constData(), data->text.size(), data->nodes);
  if (!parser.document()) {
    if (error) *error = parser.error();
    return std::nullopt;
  }
  JSONDocument document;
  document.data_ = std::move(data);
  return document;
}

// Copies the viewed bytes, so the document does not depend on the caller's buffer.
std::optional<JSONDocument> JSONDocument::parse(QByteArrayView utf8, QString* error) {
  return parse(utf8.toByteArray(), error);
}

// The root was pushed first, so it is node 0. The value gets a bare pointer and does not keep the
// data alive: the document must outlive the values read from it.
JSONValue JSONDocument::root() const { return data_ ? JSONValue(data_.get(), 0) : JSONValue(); }

}  // namespace platform
