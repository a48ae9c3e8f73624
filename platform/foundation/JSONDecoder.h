#pragma once
// A strict typed JSON decoder for reply records: every member is checked against the type
// the record declares, a required member that is missing or null fails, an optional one
// that is missing or null is absent, and any failure anywhere in the nesting fails the
// whole document. Members the record does not read are ignored.
//
// A record takes part by declaring
//   static bool decode(platform::JSONKeyedContainer& c, Record& out);
// and reading its members with c.decode(...) (required) and c.decodeIfPresent(...)
// (optional), returning false as soon as one of them does.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <concepts>
#include <optional>

#include "platform/foundation/JSONReader.h"

namespace platform {

class JSONKeyedContainer;

template <typename T>
concept JSONDecodable = requires(JSONKeyedContainer& c, T& out) {
  { T::decode(c, out) } -> std::same_as<bool>;
};

// Where the decoder is and what went wrong first.
class JSONDecodeState {
 public:
  // One step into the document: a member (its name) or an array element (its index). Kept
  // as it is and made into text only for an error, so decoding allocates nothing for it.
  struct Step {
    QLatin1StringView key;
    qsizetype index = -1;
  };
  QVarLengthArray<Step, 8> path;
  QString error;  // the first failure, empty while all is well

  bool typeMismatch(const char* expected, const JSONValue& found);
  bool keyNotFound(QLatin1StringView key);
  bool valueNotFound(const char* expected);
  QString pathText() const;
};

// The kind of JSON value, as a decoder error names it.
QString jsonKindName(const JSONValue& value);

// Scalars. An integer must be a JSON number (not a boolean, not a quoted number) whose value
// is a whole number in the signed 64-bit range; 2.0 reads as 2, 2.5 does not read.
bool decodeJSONValue(const JSONValue& value, qint64& out, JSONDecodeState& state);
bool decodeJSONValue(const JSONValue& value, QString& out, JSONDecodeState& state);
bool decodeJSONValue(const JSONValue& value, bool& out, JSONDecodeState& state);
bool decodeJSONValue(const JSONValue& value, double& out, JSONDecodeState& state);

template <JSONDecodable T>
bool decodeJSONValue(const JSONValue& value, T& out, JSONDecodeState& state);

template <typename T>
bool decodeJSONValue(const JSONValue& value, QList<T>& out, JSONDecodeState& state) {
  if (!value.isArray()) return state.typeMismatch("an array", value);
  QList<T> items;
  items.reserve(value.size());
  qsizetype i = 0;
  for (const JSONValue element : value.elements()) {
    state.path.append({QLatin1StringView(), i++});
    if (element.isNull()) return state.valueNotFound("an array element");
    T item{};
    if (!decodeJSONValue(element, item, state)) return false;
    state.path.removeLast();
    items.append(std::move(item));
  }
  out = std::move(items);
  return true;
}

class JSONKeyedContainer {
 public:
  JSONKeyedContainer(const JSONValue& object, JSONDecodeState& state) : object_(object), state_(state) {}

  // A required member: missing or null fails.
  template <typename T>
  bool decode(QLatin1StringView key, T& out) {
    const JSONValue value = object_.member(key);
    if (value.isUndefined()) return state_.keyNotFound(key);
    state_.path.append({key});
    if (value.isNull()) return state_.valueNotFound("a value");
    if (!decodeJSONValue(value, out, state_)) return false;
    state_.path.removeLast();
    return true;
  }

  // An optional member: missing or null is absent; a value of another type fails.
  template <typename T>
  bool decodeIfPresent(QLatin1StringView key, std::optional<T>& out) {
    const JSONValue value = object_.member(key);
    if (value.isUndefined() || value.isNull()) {
      out.reset();
      return true;
    }
    state_.path.append({key});
    T decoded{};
    if (!decodeJSONValue(value, decoded, state_)) return false;
    state_.path.removeLast();
    out = std::move(decoded);
    return true;
  }

  const JSONValue& object() const { return object_; }
  JSONDecodeState& state() { return state_; }

 private:
  JSONValue object_;
  JSONDecodeState& state_;
};

template <JSONDecodable T>
bool decodeJSONValue(const JSONValue& value, T& out, JSONDecodeState& state) {
  if (!value.isObject()) return state.typeMismatch("an object", value);
  JSONKeyedContainer container(value, state);
  return T::decode(container, out);
}

// Parses `utf8` as one JSON document; none (with the reason in `state`) when it is not
// well-formed JSON.
std::optional<JSONDocument> parseJSONDocument(QByteArrayView utf8, JSONDecodeState& state);
std::optional<JSONDocument> parseJSONDocument(const QByteArray& utf8, JSONDecodeState& state);

// Decodes a whole document as `T`. On failure gives none and, when asked, the description.
template <JSONDecodable T>
std::optional<T> decodeJSON(QByteArrayView utf8, QString* errorDescription = nullptr) {
  JSONDecodeState state;
  T out{};
  const std::optional<JSONDocument> document = parseJSONDocument(utf8, state);
  if (document && decodeJSONValue(document->root(), out, state)) return out;
  if (errorDescription) *errorDescription = state.error;
  return std::nullopt;
}

}  // namespace platform
