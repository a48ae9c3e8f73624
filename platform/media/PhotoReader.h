#pragma once
// Reading a photo the way the phone shows it: the EXIF orientation is applied to the
// pixels, so width and height are those of the upright picture. A camera photo taken in
// portrait is stored sideways with an orientation tag; read without it, it would be
// scaled and uploaded on its side.
//
// Reads stay within QImageReader's allocation limit: a picture too large to decode comes
// back null, like any other unreadable file.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

enum class ImageContentMode { AspectFit, AspectFill };

class PhotoReader {
 public:
  PhotoReader() = delete;
  // The upright picture, or a null image when the file cannot be read.
  static QImage read(const QString& path);
  static QImage fromData(const QByteArray& data);
  // The upright picture scaled to `target` pixels: inside it (aspect fit) or covering it
  // (aspect fill), never larger than the picture itself. The decoder does most of the
  // scaling (a JPEG is decoded at a fraction of its size), so a thumbnail of a large photo
  // never decodes it whole. `smooth` false trades quality for speed.
  static QImage readScaled(const QString& path, QSize target, ImageContentMode mode, bool smooth = true);
  // The upright size without decoding the pixels; invalid when the file is no readable
  // picture.
  static QSize uprightSize(const QString& path);
};

}  // namespace platform
