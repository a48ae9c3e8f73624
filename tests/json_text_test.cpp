// The decoder's JSON reader accepts exactly what the platform's JSON reader accepts, and
// reads the same values from it: checked on hand-picked edge cases and on thousands of
// randomly damaged documents. What the stores' writer writes reads back exactly in both.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/foundation/JSONReader.h"
#include "platform/foundation/JSONWriter.h"

namespace {

using platform::JSONDocument;
using platform::JSONValue;

// Rebuilds a reader value as Qt's own JSON types, calling itself for each element and member, so
// that disagreement() can print both readers' results with one printer and compare the text.
QJsonValue toQt(const JSONValue& v) {
  switch (v.type()) {
    case JSONValue::Type::Null:
      return QJsonValue(QJsonValue::Null);
    case JSONValue::Type::Bool:
      return v.toBool();
    case JSONValue::Type::Number:
      // Asked before any double is made: 9223372036854775807 has no exact double and would come
      // back as 9223372036854775808.
      if (v.isInteger()) return QJsonValue(v.toInteger());
      // The platform keeps a whole double that fits 64 bits as an integer; so does the
      // decoder when it reads one, so the two print alike.
      if (const double d = v.toDouble(); d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return QJsonValue(qint64(d));
      // Left for fractions and for whole doubles beyond 64 bits, such as 1.5e308. The range test
      // above comes before the cast because converting an out-of-range double to qint64 is
      // undefined; its upper bound is exclusive since 2^63 is itself a double but one more than
      // qint64 holds.
      return QJsonValue(v.toDouble());
    case JSONValue::Type::String:
      return v.toString();
    case JSONValue::Type::Array: {
      QJsonArray a;
      for (const JSONValue e : v.elements()) a.append(toQt(e));
      return a;
    }
    case JSONValue::Type::Object: {
      // Each name with the value the reader's look-up finds for it.
      QJsonObject o;
      // A repeated name comes up once per appearance in keys(), but member() gives the same value
      // each time, so the second insert replaces the first with an equal one. For {"a":1,"a":2}
      // both inserts store 2.
      for (const QString& key : v.keys()) o.insert(key, toQt(v.member(key)));
      return o;
    }
    case JSONValue::Type::Undefined:
      break;
  }
  return QJsonValue(QJsonValue::Undefined);
}

// Both readers on `bytes`: agreement on whether it is JSON and, when it is, on its value.
// Empty when they agree.
std::string disagreement(const QByteArray& bytes) {
  QJsonParseError qtError;
  const QJsonDocument qt = QJsonDocument::fromJson(bytes, &qtError);
  // Acceptance needs both signs, no error reported and a document that holds something.
  const bool qtAccepts = qtError.error == QJsonParseError::NoError && !qt.isNull();
  QString ourError;
  const std::optional<JSONDocument> ours = JSONDocument::parse(bytes, &ourError);
  if (qtAccepts != ours.has_value())
    return QStringLiteral("the platform %1 it (%2), the reader %3 it (%4)")
        .arg(qtAccepts ? "accepts" : "refuses", qtError.errorString(), ours ? "accepts" : "refuses", ourError)
        .toStdString();
  // Both refused, which counts as agreement; the wording of the two errors is not compared. Past
  // this point `ours` is known to hold a document, as root() below needs.
  if (!qtAccepts) return {};
  // Values are compared as compact text. QJsonObject keeps its names sorted, so the order of
  // members in the input does not matter here: {"b":1,"a":2} prints as {"a":2,"b":1} on both
  // sides.
  const QByteArray expected = qt.toJson(QJsonDocument::Compact);
  const QJsonValue mine = toQt(ours->root());
  // QJsonDocument is built from an array or an object, hence the two branches.
  const QByteArray got = mine.isArray() ? QJsonDocument(mine.toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(mine.toObject()).toJson(QJsonDocument::Compact);
  if (got != expected) return "values differ: " + got.toStdString() + " against " + expected.toStdString();
  return {};
}

// Makes a failing document printable: control bytes and broken UTF-8 become %XX while JSON
// punctuation stays legible, so a form feed in brackets shows as [%0C]. A NUL turns into %00 and
// no longer cuts the message short when it is streamed as a C string.
QByteArray shown(const QByteArray& bytes) { return bytes.toPercentEncoding("{}[]\":,.-+ "); }

TEST(JSONReaderTest, EdgeCasesAreReadAsThePlatformReadsThem) {
  // The table holds inputs without expected results, since the platform's answer is the
  // expectation. Inputs with a NUL byte need an explicit length: as a bare literal, "{}\0" would
  // end at the NUL and merely repeat "{}".
  const QByteArray cases[] = {
      // top level, space, byte-order mark, garbage
      "{}", "[]", " \t\r\n{} \n", "1", "\"x\"", "null", "true", "", " ", "{}x", "{} {}", "[]]", "\xEF\xBB\xBF{}",
      "\xEF\xBB\xBF", "\xEF\xBB{}", "[\f]", "[\v]", QByteArray("{}\0", 3), QByteArray("[\"a\0b\"]", 7),
      // objects and arrays
      R"({"a":1,"a":2})", R"({"":1})", R"({"a"})", R"({"a":})", R"({1:2})", R"({'a':1})", R"({"a":1,})", "[1,]",
      "[,1]", "[1 2]", R"({"a":1 "b":2})", R"({"a" : [ 1 , 2 ] })", "[ ]", "{ }", R"({"a":{"b":[{},[]]}})",
      // literals
      "[null]", "[nul]", "[true,false]", "[truex]", "[tru]", "[NaN]", "[Infinity]", "[-Infinity]",
      // numbers
      "[0]", "[-0]", "[-0.0]", "[01]", "[-01]", "[00]", "[1.]", "[-1.]", "[0.]", "[.5]", "[-.5]", "[+1]", "[-]",
      "[1e]", "[1e+]", "[1E+2]", "[0e0]", "[0.1e1]", "[2.0]", "[1.5.5]", "[1e5.5]", "[0x10]", "[1e400]", "[-1e400]",
      "[1e-400]", "[1e-310]", "[4.9e-324]", "[2.5e-324]", "[1e-324]", "[1.5e308]", "[9223372036854775807]",
      "[9223372036854775808]", "[-9223372036854775808]", "[-9223372036854775809]", "[9007199254740993]",
      "[123456789012345678901234567890]", "[721692800.123]", "[7.123456789012345e8]",
      // strings, escapes, UTF-8
      R"(["\u12G4"])", R"(["\u12"])", R"(["\ud83d\ude00"])", R"(["\ud83d"])", R"(["\ude00\ud83d"])",
      R"(["\uD800\u0041"])", R"(["a\"b"])", R"(["\b\f\n\r\t"])", R"(["\/"])", R"(["\\"])", R"(["\0"])", R"(["\x"])",
      R"(["\U0041"])", R"(["\u0000"])", "[\"\\\xC3\xA9\"]", "[\"abc]", "[\"\\\"]", "[\"\x01\t\x7F\"]",
      "[\"\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80\"]", "[\"\xF0\x9F\x98\"]", "[\"\xC0\xAF\"]", "[\"\xED\xA0\x80\"]",
      "[\"\xF4\x90\x80\x80\"]", "[\"\xFF\"]", "[\"\x80\"]", "[\"\xEF\xBF\xBE\"]", R"({"a\u0062":1,"ab":2})",
      R"({"\u00e9":1})", "{\"\xC3\xA9\":1}",
  };
  for (const QByteArray& c : cases) EXPECT_EQ(disagreement(c), std::string()) << shown(c).constData();
}

TEST(JSONReaderTest, NestingStopsWhereThePlatformStops) {
  // Depths just below, at and just above 1024, then one far beyond, where a reader that recursed
  // without a limit could run out of stack.
  for (const int depth : {1023, 1024, 1025, 100000}) {
    EXPECT_EQ(disagreement(QByteArray(depth, '[') + QByteArray(depth, ']')), std::string()) << depth;
    // The same depths with nothing closed, so the input is malformed however deep it goes.
    EXPECT_EQ(disagreement(QByteArray(depth, '[')), std::string()) << depth;
  }
  // Arrays and an object nested in one another: 512 + 1 + 511 makes 1024 levels in all.
  const QByteArray mixed =
      QByteArray(512, '[') + R"({"a":)" + QByteArray(511, '[') + QByteArray(511, ']') + "}" + QByteArray(512, ']');
  EXPECT_EQ(disagreement(mixed), std::string());
}

TEST(JSONReaderTest, DamagedDocumentsAreReadAsThePlatformReadsThem) {
  const QByteArray seeds[] = {
      R"({"list":[{"date":700000000.25,"imageName":"A-1","templateID":5,"size":2,"type":"ageChanger",)"
      R"("isSelected":false,"cover_url":"https:\/\/c\/1.jpg"},{"date":7e8,"imageName":"B","gif_url":null}],"v":[]})",
      R"({"code":1,"data":{"lists":[{"id":"c1","title":"Caf\u00e9 \ud83d\ude00","items":[{"id":101,"cover_url":"x",)"
      R"("categoryID":"c1"},{"id":-2.0e0}]}]}})",
      "[\"\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\",\"tab\tin\\n\\u0041\",[true,false,null,-0.5e-3,123456789012]]",
  };
  // Bytes that tend to change the parse: structure, escapes, parts of numbers and literals, a NUL,
  // and UTF-8 lead and continuation bytes that are invalid when left alone.
  const char interesting[] = {'{', '}', '[', ']', '"', '\\', ',', ':', '.', 'e', '-', '+', '0', '9', 'u',
                              'n', ' ', '\n', '\t', '\0', char(0x80), char(0xC3), char(0xE2), char(0xF0), char(0xFF)};
  // A fixed seed gives the same documents on each run, so a failure can be reproduced.
  QRandomGenerator random(14);
  int accepted = 0;
  for (int n = 0; n < 20000; ++n) {
    QByteArray doc = seeds[n % std::size(seeds)];
    const int edits = 1 + int(random.bounded(3));
    // A truncation at 0 empties the document, and a further edit would then have no position to
    // pick.
    for (int e = 0; e < edits && !doc.isEmpty(); ++e) {
      const qsizetype at = random.bounded(doc.size());
      // Half the draws come from the list above; from the full 256 values alone, a brace or quote
      // would seldom turn up.
      const char byte = random.bounded(2) ? interesting[random.bounded(int(std::size(interesting)))]
                                          : char(random.bounded(256));
      switch (random.bounded(4)) {
        case 0: doc[at] = byte; break;
        case 1: doc.insert(at, byte); break;
        case 2: doc.remove(at, 1); break;
        default: doc.truncate(at); break;
      }
    }
    // Stops at the first mismatch instead of reporting up to 20000 of them.
    ASSERT_EQ(disagreement(doc), std::string()) << shown(doc).constData();
    accepted += JSONDocument::parse(doc).has_value();
  }
  EXPECT_GT(accepted, 1000);  // enough damaged documents stay JSON to compare their values
}

TEST(JSONReaderTest, MembersAndElementsAreFoundByNameAndOrder) {
  const auto doc = JSONDocument::parse(QByteArray(R"({"b":[1,{"x":[2]},3],"a":"t","b2":null,"a":"u"})"));
  ASSERT_TRUE(doc);
  const JSONValue root = doc->root();
  // Counts members as written, so the repeated "a" counts twice.
  EXPECT_EQ(root.size(), 4);
  EXPECT_EQ(root.keys(), QStringList({"b", "a", "b2", "a"}));
  // The last of the repeated names wins: "u", not "t".
  EXPECT_EQ(root.member(QLatin1StringView("a")).toString(), "u");
  EXPECT_TRUE(root.member(QLatin1StringView("b2")).isNull());
  // A missing name is undefined, distinct from "b2", which is present and null.
  EXPECT_TRUE(root.member(QLatin1StringView("c")).isUndefined());
  QList<JSONValue::Type> kinds;
  // Iteration steps over a nested value whole: the 2 inside {"x":[2]} is not visited, leaving
  // three kinds.
  for (const JSONValue e : root.member(QLatin1StringView("b")).elements()) kinds << e.type();
  EXPECT_EQ(kinds, QList<JSONValue::Type>({JSONValue::Type::Number, JSONValue::Type::Object, JSONValue::Type::Number}));
  // Looking up a member in a string gives undefined, so look-ups can be chained without checking
  // each step.
  EXPECT_TRUE(root.member(QLatin1StringView("a")).member(QLatin1StringView("x")).isUndefined());
  const auto none = root.member(QLatin1StringView("a")).elements();  // a string has no elements
  EXPECT_FALSE(none.begin() != none.end());
}

TEST(JSONWriterTest, TextsAndNumbersReadBackExactlyInBothReaders) {
  // Includes surrogate halves without a partner and a pair in the wrong order, which have no valid
  // UTF-8 form and must still survive the round trip.
  const QString texts[] = {
      QString(), "plain", "quote \" backslash \\ slash /", QString::fromUtf8("caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"),
      QString("ctl \b\f\n\r\t") + QChar(0) + QChar(1) + QChar(0x1F) + QChar(0x7F),
      QString("lone ") + QChar(0xD83D) + " and " + QChar(0xDE00) + " halves, reversed " + QChar(0xDE00) + QChar(0xD83D),
      QString(QChar(0xFFFE)) + QChar(0x2028),
  };
  // Covers the ends of the range, the smallest subnormal and the largest finite double, and values
  // such as 0.1 + 0.2 that need 17 digits to read back exactly.
  const double reals[] = {0.0, -0.0, 721692800.123, 7.123456789012345e8, 1e-7, 4.9406564584124654e-324,
                          1.7976931348623157e308, 0.1 + 0.2, -1234.5678e-9, 9007199254740993.0};
  const qint64 integers[] = {0, -1, 9007199254740993LL, std::numeric_limits<qint64>::max(),
                             std::numeric_limits<qint64>::min()};
  QRandomGenerator random(14);
  QList<double> randomReals;
  for (int i = 0; i < 2000; ++i) {
    // Random bit patterns spread over all exponents, unlike random numbers from a range.
    // Infinities and NaNs are dropped below, so the list may hold fewer than 2000.
    quint64 bits = random.generate64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) randomReals << d;
  }

  platform::JSONWriter w;
  w.beginObject();
  w.key(QLatin1StringView("texts"));
  w.beginArray();
  for (const QString& t : texts) w.value(t);
  w.endArray();
  w.key(QLatin1StringView("reals"));
  w.beginArray();
  for (const double d : reals) w.value(d);
  for (const double d : randomReals) w.value(d);
  w.endArray();
  w.key(QLatin1StringView("integers"));
  w.beginArray();
  for (const qint64 n : integers) w.value(n);
  w.endArray();
  // A name containing quotes, so names must be escaped as texts are.
  w.key(QLatin1StringView("odd \"name\""));
  w.beginObject();
  w.key(QLatin1StringView("t"));
  w.value(true);
  w.key(QLatin1StringView("f"));
  w.value(false);
  w.key(QLatin1StringView("n"));
  w.null();
  w.key(QLatin1StringView("inf"));
  // JSON has no infinity; the writer puts null instead, as checked at the end.
  w.value(std::numeric_limits<double>::infinity());
  w.endObject();
  w.endObject();
  const QByteArray text = w.take();

  const auto ours = JSONDocument::parse(text);
  ASSERT_TRUE(ours) << text.constData();
  const QJsonObject qt = QJsonDocument::fromJson(text).object();
  // A failed parse would give an empty object, and the look-ups below would then compare against
  // defaults.
  ASSERT_FALSE(qt.isEmpty());
  const JSONValue root = ours->root();

  qsizetype i = 0;
  for (const JSONValue v : root.member(QLatin1StringView("texts")).elements()) {
    EXPECT_EQ(v.toString(), texts[i]) << i;
    EXPECT_EQ(qt["texts"][i].toString(), texts[i]) << i;
    ++i;
  }
  // Catches a short array, which the loop alone would pass.
  EXPECT_EQ(i, qsizetype(std::size(texts)));
  // Same order as they were written, so one index serves both lists.
  QList<double> allReals(std::begin(reals), std::end(reals));
  allReals += randomReals;
  i = 0;
  for (const JSONValue v : root.member(QLatin1StringView("reals")).elements()) {
    // Guards the index on the next line should more elements come back than were written.
    ASSERT_LT(i, allReals.size());
    const double expected = allReals[i];
    EXPECT_EQ(v.toDouble(), expected) << i;
    EXPECT_EQ(qt["reals"][i].toDouble(), expected) << i;
    ++i;
  }
  EXPECT_EQ(i, allReals.size());
  i = 0;
  for (const JSONValue v : root.member(QLatin1StringView("integers")).elements()) {
    EXPECT_TRUE(v.isInteger());
    // 9007199254740993 is 2^53 + 1; a detour through double would return 9007199254740992.
    EXPECT_EQ(v.toInteger(), integers[i]);
    EXPECT_EQ(qt["integers"][i].toInteger(), integers[i]);
    ++i;
  }
  const JSONValue odd = root.member(QLatin1StringView("odd \"name\""));
  EXPECT_TRUE(odd.member(QLatin1StringView("t")).toBool());
  EXPECT_TRUE(odd.member(QLatin1StringView("f")).isBool());
  EXPECT_TRUE(odd.member(QLatin1StringView("n")).isNull());
  EXPECT_TRUE(odd.member(QLatin1StringView("inf")).isNull());
  // Compact: no space outside the texts.
  EXPECT_TRUE(text.startsWith(R"({"texts":["","plain",)"));
}

}  // namespace
