#pragma once
// Compact JSON text written straight into one buffer, for files written whole and often
// (the local stores). Every text round-trips exactly through JSONDocument and through the
// platform's reader, a lone surrogate included; every double is written in the shortest form
// that reads back as the same double.
//
//   JSONWriter w;
//   w.beginObject();
//   w.key("list");
//   w.beginArray();
//   ...
//   w.endArray();
//   w.endObject();
//   QByteArray text = w.take();

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <vector>

namespace platform {

class JSONWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // A member's name; its value follows.
  void key(QLatin1StringView name);

  void value(const QString& text);
  void value(qint64 number);
  void value(int number) { value(qint64(number)); }
  void value(double number);  // a number that is not finite is written as null
  void value(bool flag);
  void null();

  QByteArray take();

 private:
  void separate();  // the comma before a value or a name, where one is due
  void string(QStringView text);

  QByteArray out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace platform
