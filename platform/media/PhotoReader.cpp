#include "platform/media/PhotoReader.h"

#include <QBuffer>
#include <QImageReader>

namespace platform {

namespace {
QImage readUpright(QImageReader& reader) {
  reader.setAutoTransform(true);
  return reader.read();
}
}  // namespace

QImage PhotoReader::read(const QString& path) {
  QImageReader reader(path);
  return readUpright(reader);
}

QImage PhotoReader::fromData(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return readUpright(reader);
}

}  // namespace platform
