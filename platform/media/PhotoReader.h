#pragma once
// Reading a photo the way the phone shows it: the EXIF orientation is applied to the
// pixels, so width and height are those of the upright picture. A camera photo taken in
// portrait is stored sideways with an orientation tag; read without it, it would be
// scaled and uploaded on its side.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

class PhotoReader {
 public:
  PhotoReader() = delete;
  // The upright picture, or a null image when the file cannot be read.
  static QImage read(const QString& path);
  static QImage fromData(const QByteArray& data);
};

}  // namespace platform
