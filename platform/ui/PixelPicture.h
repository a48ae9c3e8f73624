#pragma once
// A picture kept as its pixels, ready to paint: a 16-byte head ("PXL1", then the width, the
// height and the QImage format, each a little-endian 32-bit number), then the rows, 4 bytes
// a pixel in the building machine's byte order (the program's own), without padding. The pictures a launch shows at once are drawn into this form at
// build time (tools/draw_pixels.cpp) and built in uncompressed: their first paint copies
// them straight from the program's own pages, with no drawing, no decoding and no fresh
// memory to fault in.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

// The vector picture at `path` drawn at `scale` (its size in points times the scale); null
// when it cannot be read. Any thread.
QImage drawVectorPicture(const QString& path, qreal scale);

// `image` in the form above; empty for a null picture. An opaque picture is kept as RGB32:
// painting it is then a plain copy, not a blend.
QByteArray pixelPictureBytes(const QImage& image);

// The picture kept in that form at `path`, with `scale` as its pixel density; null when
// there is none or it is not well formed. A resource stored uncompressed is not copied:
// the picture reads the program's pages. Any thread.
QImage readPixelPicture(const QString& path, qreal scale);

// Maps in the pages of `image`'s pixels now (on a worker, ahead of a paint that reads them),
// in one call where the system allows, else by reading a byte of each page.
void mapInPixels(const QImage& image);

}  // namespace platform
