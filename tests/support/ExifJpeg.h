#pragma once
// A JPEG carrying an EXIF orientation tag. Qt's JPEG writer turns the pixels instead of
// tagging them, so the APP1 segment is put in by hand, right after the start marker.

#include <QByteArray>

inline QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
  // Big-endian TIFF header, one IFD entry: tag 0x0112 (orientation), SHORT, count 1.
  QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
  tiff[19] = char(orientation);
  const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1", 2);
  segment += char((app1.size() + 2) >> 8);
  segment += char((app1.size() + 2) & 0xFF);
  return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}
