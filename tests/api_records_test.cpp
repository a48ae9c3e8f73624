// Reply records of the job service, decoded strictly: types checked, absent and null
// alike, one bad nested record fails the whole reply.
#include <gtest/gtest.h>

#include <QStringList>

#include "API/ArtTask.h"
#include "API/ArtTaskResult.h"
#include "API/ArtTemplatesData.h"
#include "API/BaseBean.h"
#include "API/ChatStream.h"
#include "API/VorlixTools.h"

namespace {

// A dash stands for an absent value and strings are put in quotes, so a present empty string shows
// as "" and a present "-" keeps its quotes. Numbers stay bare, which lets an expected text tell
// the number 7 from the string "7".
QString opt(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("-"); }
QString opt(const std::optional<QString>& v) { return v ? QLatin1Char('"') + *v + QLatin1Char('"') : QStringLiteral("-"); }

QString show(const ArtTask& t) { return "task_id=" + opt(t.task_id); }
QString show(const ArtTaskResult& r) { return "status=" + opt(r.task_status) + " file=" + opt(r.file_url); }
QString show(const ArtItemBean& i) {
  return "{" + opt(i.id) + " " + opt(i.cover_url) + " " + opt(i.image_url) + " " + opt(i.categoryID) + "}";
}
// An absent list and an empty one print differently, "items=-" against "items=[]", because the
// decoder has to keep that difference. The templates overload below does the same for lists.
QString show(const CategoryBean& c) {
  QString items = "-";
  if (c.items) {
    QStringList parts;
    for (const auto& i : *c.items) parts << show(i);
    items = "[" + parts.join(',') + "]";
  }
  return "{" + opt(c.id) + " " + opt(c.title) + " items=" + items + "}";
}
QString show(const ArtTemplatesData& d) {
  if (!d.lists) return "lists=-";
  QStringList parts;
  for (const auto& c : *d.lists) parts << show(c);
  return "lists=[" + parts.join(',') + "]";
}
// The members here are plain strings and the list is not optional, so there is no absent state to
// print. A tool that lacks a member must already have failed in the decoder.
QString show(const VorlixTools& t) {
  QStringList parts;
  for (const auto& v : t.lists) parts << "{" + v.id + " " + v.name + " " + v.demo + "}";
  return "lists=[" + parts.join(',') + "]";
}
QString show(const ChatStream& s) { return "code=" + opt(s.code) + " data=" + opt(s.data); }
// The inner show is picked by the type of the payload. A show for a new record has to stand above
// this template: an unqualified call in a template finds functions declared before it, and the
// later argument-dependent lookup searches the record's own namespace, not this unnamed one.
template <typename T>
QString show(const BaseBean<T>& b) {
  return "code=" + opt(b.code) + " data=" + (b.data ? show(*b.data) : QStringLiteral("-"));
}

enum class Kind { task, taskResult, templates, tools, chat };

// The view takes its length from the terminating zero, so a row cannot carry a zero byte inside
// its JSON. "FAIL" cannot be confused with a decoded BaseBean or ChatStream, whose texts start
// with "code=".
template <typename T>
QString decodeShown(const char* json) {
  const auto decoded = platform::decodeJSON<T>(QByteArrayView(json));
  return decoded ? show(*decoded) : QStringLiteral("FAIL");
}

// Turns the Kind of a table row, known at run time, into the record type that decodeJSON needs at
// compile time. A new Kind needs its own case here. Chat is decoded without BaseBean because
// ChatStream carries code and data itself.
QString decodeAs(Kind kind, const char* json) {
  switch (kind) {
    case Kind::task:
      return decodeShown<BaseBean<ArtTask>>(json);
    case Kind::taskResult:
      return decodeShown<BaseBean<ArtTaskResult>>(json);
    case Kind::templates:
      return decodeShown<BaseBean<ArtTemplatesData>>(json);
    case Kind::tools:
      return decodeShown<BaseBean<VorlixTools>>(json);
    case Kind::chat:
      return decodeShown<ChatStream>(json);
  }
  // Reached only by a value outside the enumerators. The empty text matches no row's expected
  // value, so such a row fails instead of passing unnoticed.
  return {};
}

// Each row decodes one reply and compares its printed form, so a single string checks the values,
// their types and what is absent. Null counts as absent for an optional member, but a null element
// inside a list fails the reply, as does a null where a member is required.
TEST(ReplyRecords, DecodeStrictlyByTheRecordsTypes) {
  struct Case {
    Kind kind;
    const char* json;
    const char* expected;  // "FAIL" when the whole reply must not decode
  };
  // Some rows sit on an edge. 9223372036854775807 is the largest qint64 and cannot be held exactly
  // by a double, so it must come through digit for digit. 2.0 passes as the whole number 2, while
  // 1.5 has a fraction and 1e30 is out of range. With templates {"id":7} and {"id":"8"}, the
  // second has the wrong type and takes the first down with it.
  const Case cases[] = {
      // The outer record: code and data both optional, null is absent.
      {Kind::task, R"({"code":1})", "code=1 data=-"},
      {Kind::task, R"({"code":1,"data":null})", "code=1 data=-"},
      {Kind::task, R"({"code":null,"data":{"task_id":"42"}})", "code=- data=task_id=\"42\""},
      {Kind::task, R"({"code":1,"msg":"ok","data":{"task_id":"a","extra":[1]}})", "code=1 data=task_id=\"a\""},
      {Kind::task, R"({})", "code=- data=-"},
      // Numbers must be JSON numbers holding a whole 64-bit value.
      {Kind::task, R"({"code":"1","data":{"task_id":"1"}})", "FAIL"},
      {Kind::task, R"({"code":true})", "FAIL"},
      {Kind::task, R"({"code":1.5})", "FAIL"},
      {Kind::task, R"({"code":2.0})", "code=2 data=-"},
      {Kind::task, R"({"code":-7001})", "code=-7001 data=-"},
      {Kind::task, R"({"code":9223372036854775807})", "code=9223372036854775807 data=-"},
      {Kind::task, R"({"code":1e30})", "FAIL"},
      // Strings must be strings; data must be an object.
      {Kind::task, R"({"code":1,"data":{"task_id":42}})", "FAIL"},
      {Kind::task, R"({"code":1,"data":"task"})", "FAIL"},
      {Kind::task, R"({"code":1,"data":[]})", "FAIL"},
      // Not a record at all.
      {Kind::task, R"([{"code":1}])", "FAIL"},
      {Kind::task, R"(not json)", "FAIL"},
      {Kind::task, R"({"code":1)", "FAIL"},
      {Kind::task, "", "FAIL"},
      // Status replies.
      {Kind::taskResult, R"({"code":1,"data":{"task_status":0}})", "code=1 data=status=0 file=-"},
      {Kind::taskResult, R"({"code":1,"data":{"task_status":1,"file_url":"https://x/y.png"}})",
       "code=1 data=status=1 file=\"https://x/y.png\""},
      {Kind::taskResult, R"({"code":1,"data":{"task_status":"0"}})", "FAIL"},
      {Kind::taskResult, R"({"code":1,"data":{"task_status":false}})", "FAIL"},
      {Kind::taskResult, R"({"code":1,"data":{"task_status":0.5}})", "FAIL"},
      {Kind::taskResult, R"({"code":1,"data":{"file_url":null}})", "code=1 data=status=- file=-"},
      // The catalogue: lists optional, categories and templates all-optional, but typed.
      {Kind::templates, R"({"code":1,"data":{}})", "code=1 data=lists=-"},
      {Kind::templates, R"({"code":1,"data":{"lists":[]}})", "code=1 data=lists=[]"},
      {Kind::templates, R"({"code":1,"data":{"lists":[{"id":"c1","items":[]},{"title":"T"}]}})",
       "code=1 data=lists=[{\"c1\" - items=[]},{- \"T\" items=-}]"},
      {Kind::templates, R"({"code":1,"data":{"lists":[{"items":[{"id":7},{"cover_url":"c","image_url":"i","categoryID":"k"}]}]}})",
       "code=1 data=lists=[{- - items=[{7 - - -},{- \"c\" \"i\" \"k\"}]}]"},
      {Kind::templates, R"({"code":1,"data":{"lists":[{"items":[{"id":7},{"id":"8"}]}]}})", "FAIL"},
      {Kind::templates, R"({"code":1,"data":{"lists":[{"items":[{"id":7},null]}]}})", "FAIL"},
      {Kind::templates, R"({"code":1,"data":{"lists":[{"id":3}]}})", "FAIL"},
      {Kind::templates, R"({"code":1,"data":{"lists":{"id":"c1"}}})", "FAIL"},
      {Kind::templates, R"({"code":1,"data":{"lists":[{"items":{}}]}})", "FAIL"},
      // The tool list: lists and every member of a tool are required.
      {Kind::tools, R"({"code":1,"data":{"lists":[{"id":"a","name":"A","demo":"d"}]}})",
       "code=1 data=lists=[{a A d}]"},
      {Kind::tools, R"({"code":1,"data":{"lists":[]}})", "code=1 data=lists=[]"},
      {Kind::tools, R"({"code":1,"data":{}})", "FAIL"},
      {Kind::tools, R"({"code":1,"data":{"lists":null}})", "FAIL"},
      {Kind::tools, R"({"code":1,"data":{"lists":[{"id":"a","name":"A","demo":"d"},{"id":"b","name":"B"}]}})",
       "FAIL"},
      {Kind::tools, R"({"code":1,"data":{"lists":[{"id":"a","name":"A","demo":null}]}})", "FAIL"},
      {Kind::tools, R"({"code":1,"data":{"lists":[{"id":1,"name":"A","demo":"d"}]}})", "FAIL"},
      {Kind::tools, R"({"code":1})", "code=1 data=-"},
      // Chat blocks stand alone.
      {Kind::chat, R"({"data":"Hel"})", "code=- data=\"Hel\""},
      {Kind::chat, R"({"code":0,"data":"lo"})", "code=0 data=\"lo\""},
      {Kind::chat, R"({"code":0,"data":5})", "FAIL"},
      {Kind::chat, R"({"code":"0","data":"x"})", "FAIL"},
  };
  for (const Case& c : cases) {
    // The trace puts the JSON into the failure message, since the rows share one line of test
    // code.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(decodeAs(c.kind, c.json), QString::fromUtf8(c.expected));
  }
}

// The error text must hold the path to the fault. Indexes count from zero: the second tool lacks
// demo, so its element is data.lists[1], and a name of the wrong type in the first tool gives
// data.lists[0].name. The match is by contains, which leaves the wording around the path free.
TEST(ReplyRecords, FailureNamesWhereTheReplyWentWrong) {
  struct Case {
    const char* json;
    const char* mentions;
  };
  const Case cases[] = {
      {R"({"code":1,"data":{"lists":[{"id":"a","name":"A","demo":"d"},{"id":"b","name":"B"}]}})",
       "data.lists[1]"},
      {R"({"code":1,"data":{"lists":[{"id":"a","name":7,"demo":"d"}]}})", "data.lists[0].name"},
      {R"({"code":"1"})", "code"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a path left by an earlier row cannot satisfy a later one.
    QString error;
    EXPECT_FALSE(platform::decodeJSON<BaseBean<VorlixTools>>(QByteArrayView(c.json), &error));
    EXPECT_TRUE(error.contains(QLatin1String(c.mentions))) << error.toStdString();
  }
}

}  // namespace
