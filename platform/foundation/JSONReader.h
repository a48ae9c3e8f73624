#pragma once
// A read-only JSON document for decoding: the text is parsed once into a flat table of
// values, strings stay in the text until asked for, and members are found by name without
// building any intermediate object. It accepts exactly what the platform's JSON reader
// (QJsonDocument::fromJson) accepts: UTF-8 text whose top level is an object or an array,
// nesting at most 1024 deep, numbers that fit a double, the same lenient escapes.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {

struct JSONValueData;

// A value inside a document; a small handle that must not outlive its document.
class JSONValue {
 public:
  enum class Type : quint8 { Undefined, Null, Bool, Number, String, Array, Object };

  JSONValue() = default;  // undefined: what a missing member reads as

  Type type() const;
  bool isUndefined() const { return type() == Type::Undefined; }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isNumber() const { return type() == Type::Number; }
  bool isString() const { return type() == Type::String; }
  bool isArray() const { return type() == Type::Array; }
  bool isObject() const { return type() == Type::Object; }

  bool toBool() const;
  // A number written as a whole number that fits 64 bits keeps every digit; any other
  // number is the nearest double.
  bool isInteger() const;
  qint64 toInteger() const;  // only for isInteger()
  double toDouble() const;
  QString toString() const;

  // Elements of an array, members of an object.
  qsizetype size() const;
  // The last member of that name (as the platform's reader keeps it), or undefined.
  JSONValue member(QLatin1StringView key) const;
  JSONValue member(const QString& key) const;
  // The names of an object's members in the order written, a repeated name each time.
  QStringList keys() const;

  // The elements of an array, in order (none for any other value):
  //   for (const JSONValue element : value.elements()) ...
  class ElementIterator {
   public:
    JSONValue operator*() const { return JSONValue(data_, index_); }
    ElementIterator& operator++();
    bool operator!=(const ElementIterator& other) const { return index_ != other.index_; }

   private:
    friend class JSONValue;
    ElementIterator(const JSONValueData* data, quint32 index) : data_(data), index_(index) {}
    const JSONValueData* data_;
    quint32 index_;
  };
  struct Elements {
    ElementIterator first, last;
    ElementIterator begin() const { return first; }
    ElementIterator end() const { return last; }
  };
  Elements elements() const;

 private:
  friend class JSONDocument;
  JSONValue(const JSONValueData* data, quint32 index) : data_(data), index_(index) {}
  const JSONValueData* data_ = nullptr;
  quint32 index_ = 0;
};

class JSONDocument {
 public:
  // The document, or none with the reason (and where) in `error`.
  static std::optional<JSONDocument> parse(const QByteArray& utf8, QString* error = nullptr);
  static std::optional<JSONDocument> parse(QByteArrayView utf8, QString* error = nullptr);

  JSONValue root() const;

 private:
  JSONDocument() = default;
  std::shared_ptr<const JSONValueData> data_;  // shared, so handles stay valid when this moves
};

}  // namespace platform
