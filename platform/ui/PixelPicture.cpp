/*
 * Draws vector pictures into pixels, packs pixels behind a short head, and reads such data back as
 * a QImage. pixelPictureBytes() and readPixelPicture() share the magic, the head size and the list
 * of formats, so a change to the layout has to be made in both. A picture read from an
 * uncompressed resource borrows the resource's memory and gives its pages back through a cleanup
 * function; one from any other source owns a copy.
 */
#include "platform/ui/PixelPicture.h"

#include <QFile>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>
#include <QtEndian>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr char kMagic[4] = {'P', 'X', 'L', '1'};
constexpr qsizetype kHeadBytes = 16;

// Also screens the format number read from a file: one that is not listed here is refused.
bool fourBytesAPixel(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return true;
    default:
      return false;
  }
}

// A format with an alpha channel may still hold no transparent pixel, so the pixels decide.
// Converting to ARGB32 lets one loop read them whatever the source format.
bool opaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) != 255) return false;
  }
  return true;
}

struct PageSpan {
  const uchar* begin;
  qsizetype size;
};

// The whole pages within a span of the program's read-only pages are dropped from the
// process's resident memory; they are read from the file again if touched.
void letGoOfPages(void* info) {
  // Takes over the span allocated in readPixelPicture() and frees it on return.
  std::unique_ptr<PageSpan> span(static_cast<PageSpan*>(info));
  const auto page = quintptr(sysconf(_SC_PAGESIZE));
  // Rounds inward, so pages shared with neighbouring data stay. With 4096-byte pages, a span from
  // 5000 to 13000 gives 8192 to 12288, one page; a span holding no whole page drops nothing.
  const quintptr first = (reinterpret_cast<quintptr>(span->begin) + page - 1) & ~(page - 1);
  const quintptr end = (reinterpret_cast<quintptr>(span->begin) + quintptr(span->size)) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), size_t(end - first), MADV_DONTNEED);
}

}  // namespace

QImage drawVectorPicture(const QString& path, qreal scale) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  const QSizeF points = renderer.defaultSize();
  if (points.isEmpty()) return {};
  // Rounded up so that no part is cut off: 10.5 points at scale 3 is 31.5 and becomes 32 pixels.
  QImage image(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // A new QImage holds undefined pixels, and the drawing may not cover them all.
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    renderer.render(&p, QRectF(QPointF(0, 0), image.size()));
  }
  // Set after painting, because the painter above works in pixels; a ratio set earlier would scale
  // the drawing a second time.
  image.setDevicePixelRatio(scale);
  return image;
}

QByteArray pixelPictureBytes(const QImage& picture) {
  if (picture.isNull()) return {};
  // An opaque picture becomes RGB32, another 4-byte format stays as it is, and the rest become
  // premultiplied ARGB32.
  const QImage image = opaque(picture) ? picture.convertToFormat(QImage::Format_RGB32)
                       : fourBytesAPixel(picture.format())
                           ? picture
                           : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const qsizetype row = qsizetype(image.width()) * 4;
  // A picture of 100 by 50 takes 16 + 400 * 50 = 20016 bytes.
  QByteArray bytes(kHeadBytes + row * image.height(), Qt::Uninitialized);
  char* out = bytes.data();
  std::memcpy(out, kMagic, 4);
  qToLittleEndian<quint32>(quint32(image.width()), out + 4);
  qToLittleEndian<quint32>(quint32(image.height()), out + 8);
  qToLittleEndian<quint32>(quint32(image.format()), out + 12);
  // Copied row by row, since the source's lines may be longer than their pixels.
  for (int y = 0; y < image.height(); ++y) std::memcpy(out + kHeadBytes + row * y, image.constScanLine(y), size_t(row));
  return bytes;
}

QImage readPixelPicture(const QString& path, qreal scale) {
  QResource resource(path);
  QByteArray owned;
  const uchar* data = nullptr;
  qint64 size = 0;
  // Just this branch leaves `owned` empty, which later tells borrowed memory from a copy.
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
    data = resource.data();
    size = resource.size();
  } else {
    if (resource.isValid()) {
      owned = resource.uncompressedData();
    } else {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return {};
      owned = file.readAll();
    }
    data = reinterpret_cast<const uchar*>(owned.constData());
    size = owned.size();
  }
  if (!data || size < kHeadBytes || std::memcmp(data, kMagic, 4) != 0) return {};
  const quint32 width = qFromLittleEndian<quint32>(data + 4);
  const quint32 height = qFromLittleEndian<quint32>(data + 8);
  const auto format = QImage::Format(qFromLittleEndian<quint32>(data + 12));
  // The sides are bounded and the size is worked out in 64 bits, so it cannot overflow. It must
  // match exactly: a cut-off or longer file gives a null picture.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !fourBytesAPixel(format) ||
      size != kHeadBytes + qint64(width) * 4 * height)
    return {};
  const qsizetype row = qsizetype(width) * 4;
  QImage image;
  if (owned.isEmpty()) {
    // Over the resource's pages, read-only: painting it reads them where they are. When the
    // picture goes, its pages leave the process's resident memory (they are read from the
    // program's file again if it is wanted again), as the decoded picture's memory would.
    image = QImage(data + kHeadBytes, int(width), int(height), row, format, &letGoOfPages,
                   new PageSpan{data + kHeadBytes, row * height});
  } else {
    // The copy is needed because this QImage only points into `owned`, which goes when the
    // function returns.
    image = QImage(data + kHeadBytes, int(width), int(height), row, format).copy();
  }
  image.setDevicePixelRatio(scale);
  return image;
}

void mapInPixels(const QImage& image) {
  if (image.isNull()) return;
  const long page = sysconf(_SC_PAGESIZE);
  const auto begin = reinterpret_cast<quintptr>(image.constBits());
  const quintptr end = begin + quintptr(image.sizeInBytes());
  // madvise() wants an address on a page boundary, so the start is rounded down.
  const quintptr first = begin & ~quintptr(page - 1);
#ifdef MADV_POPULATE_READ
  if (madvise(reinterpret_cast<void*>(first), size_t(end - first), MADV_POPULATE_READ) == 0) return;
#endif
  // Reached when the call above is not available or fails. The volatile sink keeps the compiler
  // from dropping the reads.
  volatile uchar sink = 0;
  for (quintptr at = begin; at < end; at += quintptr(page)) sink = sink + *reinterpret_cast<const uchar*>(at);
}

}  // namespace platform
