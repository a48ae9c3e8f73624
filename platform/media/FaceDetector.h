#pragma once
// On-device face detection: how many upright frontal faces a picture holds. The detector
// is OpenCV's Haar cascade for frontal faces, run on a small grey working copy of the
// picture. It finds only upright faces: pictures must be turned upright first (the photo
// library's reads and the camera's stills are).
//
// Detections run one at a time on the detector's own queue (a classifier must not be shared
// between threads); the cascade is loaded there once, on the first detection. Every
// detection completes exactly once, on the main thread, bound to its context.
// Tests install a FakeFaceDetector.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct FaceDetection {
  int faces = 0;
  QString error;  // empty when the detector ran
  bool ok() const { return error.isEmpty(); }
  bool hasFace() const { return ok() && faces > 0; }
};

class FaceDetector {
 public:
  using Completion = std::function<void(const FaceDetection&)>;
  virtual ~FaceDetector() = default;

  // The detector in force: the installed one, else the cascade.
  static FaceDetector& shared();
  // Installs `d` (not owned); nullptr restores the cascade.
  static void setSharedForTesting(FaceDetector* d);

  virtual void detect(const QImage& image, const QObject* context, Completion completion) = 0;
};

class SerialQueue;

class CascadeFaceDetector : public FaceDetector {
 public:
  // Working-copy limits and detection settings.
  static constexpr int kMaxSide = 800;
  static constexpr double kScaleStep = 1.1;
  static constexpr int kMinNeighbours = 3;
  static constexpr int kMinFaceSide = 24;

  // `cascadeFile` empty: the frontal-face cascade found at build time.
  explicit CascadeFaceDetector(QString cascadeFile = QString());
  ~CascadeFaceDetector() override;

  void detect(const QImage& image, const QObject* context, Completion completion) override;

  // The working copy: grey, the longer side at most kMaxSide, reduced with an area filter
  // straight from the picture's pixels (no converted full-size copy), equalised.
  static QImage workingCopy(const QImage& image);
  static QString defaultCascadeFile();

 private:
  struct Engine;
  std::shared_ptr<Engine> engine_;
  std::unique_ptr<SerialQueue> queue_;
};

// Scripted verdicts for tests: a face count or an error, delivered after a delay on the
// shared scheduler (virtual time in tests). Records the pictures it was given.
class FakeFaceDetector : public FaceDetector {
 public:
  void detect(const QImage& image, const QObject* context, Completion completion) override;

  void setFaces(int faces) { result_ = FaceDetection{faces, {}}; }
  void setError(const QString& error) { result_ = FaceDetection{0, error}; }
  void setDelayMs(qint64 ms) { delayMs_ = ms; }
  const QList<QImage>& images() const { return images_; }
  int detectCount() const { return int(images_.size()); }

 private:
  FaceDetection result_{1, {}};
  qint64 delayMs_ = 0;
  QList<QImage> images_;
};

}  // namespace platform
