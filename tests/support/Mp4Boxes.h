#pragma once
// What a test reads of an MP4 file's header boxes, without a decoder.

#include <QByteArray>
#include <QSize>
#include <QtEndian>

// The movie's length in seconds (a version 0 "mvhd": time scale, then duration); -1 when
// there is none.
inline double mp4Seconds(const QByteArray& mp4) {
  const qsizetype at = mp4.indexOf("mvhd");
  if (at < 0 || at + 24 > mp4.size() || mp4[at + 4] != 0) return -1;
  const auto word = [&](qsizetype i) { return qFromBigEndian<quint32>(mp4.constData() + i); };
  return word(at + 16) ? double(word(at + 20)) / word(at + 16) : -1;
}

// The first track's picture size (a version 0 "tkhd": width and height in 16.16 fixed
// point at its end); empty when there is none.
inline QSize mp4TrackSize(const QByteArray& mp4) {
  const qsizetype at = mp4.indexOf("tkhd");
  if (at < 0 || at + 88 > mp4.size() || mp4[at + 4] != 0) return {};
  const auto word = [&](qsizetype i) { return qFromBigEndian<quint32>(mp4.constData() + i); };
  return QSize(int(word(at + 80) >> 16), int(word(at + 84) >> 16));
}
