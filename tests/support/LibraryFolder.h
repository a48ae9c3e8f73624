#pragma once
// Pictures for photo-library tests: the committed fixtures, in-memory JPEGs and solid
// pictures, and a temporary library folder whose files have chosen ages.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

// A fixture of tests/support by file name.
inline QImage fixture(const char* name) {
  const QImage image(QStringLiteral(PELLORA_SOURCE_DIR "/tests/support/") + name);
  EXPECT_FALSE(image.isNull()) << name;
  return image;
}

inline QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return bytes;
}

inline QByteArray jpeg(const QImage& image) { return encoded(image, "JPEG", 92); }

inline QImage solid(int w, int h, QColor c = Qt::darkCyan) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c);
  return image;
}

// A library folder with files of chosen ages.
class LibraryFolder {
 public:
  LibraryFolder() : base(QDateTime::currentDateTime().addDays(-1)) {}
  QString path(const QString& rel) const { return QDir(dir.path()).absoluteFilePath(rel); }
  QString write(const QString& rel, const QByteArray& bytes, int ageSeconds) {
    const QString p = path(rel);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    touch(p, ageSeconds);
    return p;
  }
  void touch(const QString& p, int ageSeconds) {
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(base.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
  }
  QTemporaryDir dir;
  QDateTime base;
};
