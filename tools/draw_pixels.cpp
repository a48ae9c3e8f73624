// Build step: writes a picture as pixels ready to paint (platform/ui/PixelPicture.h), for the
// pictures a launch shows at once: a vector picture drawn at the scale given, the first
// frame of a vector animation (.json) drawn at the scale given as its player draws it, any
// other picture (a clip's poster) as it is decoded.
//
//   pellora_draw_pixels <picture.svg | animation.json | picture> <scale> <out.pixels>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

#include "platform/media/VectorAnimationPlayer.h"
#include "platform/ui/PixelPicture.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  bool ok = false;
  const double scale = args.size() == 4 ? args[2].toDouble(&ok) : 0;
  if (!ok || scale <= 0) {
    std::fprintf(stderr, "usage: pellora_draw_pixels <picture.svg | animation.json | picture> <scale> <out.pixels>\n");
    return 2;
  }
  QImage picture;
  if (args[1].endsWith(QLatin1String(".svg"))) {
    picture = platform::drawVectorPicture(args[1], scale);
  } else if (args[1].endsWith(QLatin1String(".json"))) {
    QFile file(args[1]);
    if (file.open(QIODevice::ReadOnly)) {
      const auto player = platform::VectorAnimationPlayer::fromData(file.readAll(), args[1]);
      const QSize size = player->animationSize();
      picture = player->renderFrame(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))));
    }
  } else {
    picture = QImage(args[1]);
  }
  const QByteArray bytes = platform::pixelPictureBytes(picture);
  if (bytes.isEmpty()) {
    std::fprintf(stderr, "pellora_draw_pixels: %s cannot be drawn\n", qPrintable(args[1]));
    return 1;
  }
  QSaveFile out(args[3]);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    std::fprintf(stderr, "pellora_draw_pixels: %s cannot be written\n", qPrintable(args[3]));
    return 1;
  }
  return 0;
}
