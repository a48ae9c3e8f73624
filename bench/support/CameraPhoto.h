// Camera-like test photos for the benchmarks, made in memory.
#pragma once

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

// A 4000x3000 camera-like photo: broad shading, texture at several scales and sensor
// noise. At full size its quality-0.9 JPEG is about 3 MB, scaled to the screen its
// quality-0.8 JPEG about 180 KB, as a phone camera's photos are.
inline QImage cameraPhoto(quint32 seed) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  double phase[6];
  for (double& p : phase) p = random.bounded(6.28);
  constexpr int kNoise = 12;
  constexpr double kTexture = 45;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const double t = std::sin(x * 0.013 + phase[0]) * std::cos(y * 0.017 + phase[1]) +
                       0.5 * std::sin((x + y) * 0.041 + phase[2]) +
                       0.25 * std::sin(x * 0.11 + phase[3]) * std::sin(y * 0.093 + phase[4]) +
                       0.35 * std::sin(x * 0.31 + phase[5]) * std::sin(y * 0.27);
      const int n = int(random.bounded(kNoise)) - kNoise / 2;
      const int base = int(kTexture * t);
      line[x] = qRgb(std::clamp(120 + base + n + x / 80, 0, 255), std::clamp(110 + base / 2 + n + y / 60, 0, 255),
                     std::clamp(100 - base / 2 + n, 0, 255));
    }
  }
  return image;
}
