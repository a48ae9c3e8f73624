/*
 * Decodes pictures through QImageReader and hands them back with their stored orientation applied.
 * The size known before decoding is still in stored orientation, so code that reports a size or
 * asks for a scaled decode swaps the axes itself, while decoded images come back already turned.
 */
#include "platform/media/PhotoReader.h"

#include <QBuffer>
#include <QImageReader>

namespace platform {

namespace {
QImage readUpright(QImageReader& reader) {
  reader.setAutoTransform(true);
  return reader.read();
}

// The 90-degree flag is a single bit that is also set in the 270-degree turn, so this one test
// covers every quarter turn.
bool swapsAxes(const QImageReader& reader) {
  return reader.transformation() & QImageIOHandler::TransformationRotate90;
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

QSize PhotoReader::uprightSize(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  if (!reader.canRead()) return {};
  const QSize stored = reader.size();
  if (!stored.isValid()) return {};
  return swapsAxes(reader) ? stored.transposed() : stored;
}

QImage PhotoReader::readScaled(const QString& path, QSize target, ImageContentMode mode, bool smooth) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  const Qt::AspectRatioMode aspect =
      mode == ImageContentMode::AspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
  if (!stored.isValid() || target.isEmpty()) {
    // No size before decoding (a rare format): decode whole, then scale.
    QImage image = readUpright(reader);
    if (image.isNull() || target.isEmpty()) return image;
    const QSize want = image.size().scaled(target, aspect);
    if (want.width() >= image.width() || want.height() >= image.height()) return image;
    return image.scaled(want, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
  }
  const bool swaps = swapsAxes(reader);
  const QSize upright = swaps ? stored.transposed() : stored;
  const QSize want = upright.scaled(target, aspect);
  // For a 4000x3000 file with a quarter turn, upright is 3000x4000. Fitting it into 300x300 gives
  // 225x300, passed on as 300x225; filling gives 300x400, passed on as 400x300. A picture that
  // would not shrink is decoded at its own size.
  if (want.width() < upright.width() && want.height() < upright.height() && !want.isEmpty()) {
    // The scaled size is given in stored orientation; the turn comes after.
    reader.setScaledSize(swaps ? want.transposed() : want);
    reader.setQuality(smooth ? 75 : 25);
  }
  return readUpright(reader);
}

}  // namespace platform
