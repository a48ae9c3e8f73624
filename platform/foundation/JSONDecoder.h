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
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

namespace platform {

class JSONKeyedContainer;

template <typename T>
concept JSONDecodable = requires(JSONKeyedContainer& c, T& out) {
  { T::decode(c, out) } -> std::same_as<bool>;
};

// Where the decoder is and what went wrong first.
class JSONDecodeState {
 public:
  QStringList path;  // member names and "[index]" steps
  QString error;     // the first failure, empty while all is well

  bool typeMismatch(const char* expected, const QJsonValue& found);
  bool keyNotFound(QLatin1StringView key);
  bool valueNotFound(const char* expected);
  QString pathText() const;
};

// The kind of JSON value, as a decoder error names it.
QString jsonKindName(const QJsonValue& value);

// Scalars. An integer must be a JSON number (not a boolean, not a quoted number) whose value
// is a whole number in the signed 64-bit range; 2.0 reads as 2, 2.5 does not read.
bool decodeJSONValue(const QJsonValue& value, qint64& out, JSONDecodeState& state);
bool decodeJSONValue(const QJsonValue& value, QString& out, JSONDecodeState& state);
bool decodeJSONValue(const QJsonValue& value, bool& out, JSONDecodeState& state);
bool decodeJSONValue(const QJsonValue& value, double& out, JSONDecodeState& state);

template <JSONDecodable T>
bool decodeJSONValue(const QJsonValue& value, T& out, JSONDecodeState& state);

template <typename T>
bool decodeJSONValue(const QJsonValue& value, QList<T>& out, JSONDecodeState& state) {
  if (!value.isArray()) return state.typeMismatch("an array", value);
  const QJsonArray array = value.toArray();
  QList<T> items;
  items.reserve(array.size());
  for (qsizetype i = 0; i < array.size(); ++i) {
    state.path.append(QStringLiteral("[%1]").arg(i));
    const QJsonValue element = array.at(i);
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
  JSONKeyedContainer(const QJsonObject& object, JSONDecodeState& state) : object_(object), state_(state) {}

  // A required member: missing or null fails.
  template <typename T>
  bool decode(QLatin1StringView key, T& out) {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined()) return state_.keyNotFound(key);
    state_.path.append(key);
    if (value.isNull()) return state_.valueNotFound("a value");
    if (!decodeJSONValue(value, out, state_)) return false;
    state_.path.removeLast();
    return true;
  }

  // An optional member: missing or null is absent; a value of another type fails.
  template <typename T>
  bool decodeIfPresent(QLatin1StringView key, std::optional<T>& out) {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) {
      out.reset();
      return true;
    }
    state_.path.append(key);
    T decoded{};
    if (!decodeJSONValue(value, decoded, state_)) return false;
    state_.path.removeLast();
    out = std::move(decoded);
    return true;
  }

  const QJsonObject& object() const { return object_; }
  JSONDecodeState& state() { return state_; }

 private:
  QJsonObject object_;
  JSONDecodeState& state_;
};

template <JSONDecodable T>
bool decodeJSONValue(const QJsonValue& value, T& out, JSONDecodeState& state) {
  if (!value.isObject()) return state.typeMismatch("an object", value);
  JSONKeyedContainer container(value.toObject(), state);
  return T::decode(container, out);
}

// Parses `utf8` as one JSON document; false (with the reason in `state`) when it is not
// well-formed JSON.
bool parseJSONDocument(QByteArrayView utf8, QJsonValue& out, JSONDecodeState& state);

// Decodes a whole document as `T`. On failure gives none and, when asked, the description.
template <JSONDecodable T>
std::optional<T> decodeJSON(QByteArrayView utf8, QString* errorDescription = nullptr) {
  JSONDecodeState state;
  QJsonValue root;
  T out{};
  if (parseJSONDocument(utf8, root, state) && decodeJSONValue(root, out, state)) return out;
  if (errorDescription) *errorDescription = state.error;
  return std::nullopt;
}

}  // namespace platform
