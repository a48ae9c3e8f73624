#pragma once
// Reading the event log and crash files, and upload texts, the way the log server does.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace logfiles {

inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Splits a file text at the record separator; every record must be followed by one.
// A piece that is not a JSON object comes back as {"unparsed": text}, a tail without its
// separator as {"unterminated": text}.
inline QList<QJsonObject> records(const QByteArray& text) {
  QList<QJsonObject> out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf("--*--", from);
    if (at < 0) {
      if (from < text.size()) out.append(QJsonObject{{"unterminated", QString::fromUtf8(text.mid(from))}});
      return out;
    }
    const QByteArray piece = text.mid(from, at - from);
    const QJsonDocument doc = QJsonDocument::fromJson(piece);
    out.append(doc.isObject() ? doc.object() : QJsonObject{{"unparsed", QString::fromUtf8(piece)}});
    from = at + 5;
  }
}

inline QList<QJsonObject> recordsOf(const QString& path) { return records(readBytes(path)); }

// An upload text: the device header, the device separator, then the file text.
struct Upload {
  QJsonObject header;
  QString fileText;
  bool wellFormed = false;
};
inline Upload splitUpload(const QString& params) {
  Upload upload;
  const qsizetype at = params.indexOf(QStringLiteral("--&--"));
  if (at < 0) return upload;
  const QJsonDocument head = QJsonDocument::fromJson(params.left(at).toUtf8());
  upload.header = head.object();
  upload.fileText = params.mid(at + 5);
  upload.wellFormed = head.isObject();
  return upload;
}

}  // namespace logfiles
