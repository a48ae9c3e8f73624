#include "platform/media/FaceDetector.h"

#include <QFileInfo>
#include <QPointer>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <atomic>
#include <vector>

#include "PlatformSettings.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"

namespace platform {
namespace {

std::atomic<FaceDetector*> g_override{nullptr};

// From any thread: the asker may be destroyed on the main thread at any moment until the
// completion runs there.
void deliver(const BoundContext& asker, FaceDetector::Completion completion, FaceDetection result) {
  if (!completion) return;
  Dispatch::main(asker, [completion = std::move(completion), result] { completion(result); });
}

// A view of the picture's pixels in an OpenCV layout, and the conversion to grey for
// that layout. Formats OpenCV has no layout for get one converted copy.
struct PixelView {
  cv::Mat mat;
  int toGrey;  // cv::COLOR_* code, or -1 when already grey
  QImage keep;  // owns the pixels when a conversion was needed
};

PixelView viewOf(const QImage& image) {
  auto wrap = [](const QImage& img, int type) {
    return cv::Mat(img.height(), img.width(), type, const_cast<uchar*>(img.constBits()), size_t(img.bytesPerLine()));
  };
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      // 0xAARRGGBB words: B, G, R, A in memory on a little-endian machine.
      if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) return {wrap(image, CV_8UC4), cv::COLOR_BGRA2GRAY, {}};
      break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return {wrap(image, CV_8UC4), cv::COLOR_RGBA2GRAY, {}};
    case QImage::Format_RGB888:
      return {wrap(image, CV_8UC3), cv::COLOR_RGB2GRAY, {}};
    case QImage::Format_BGR888:
      return {wrap(image, CV_8UC3), cv::COLOR_BGR2GRAY, {}};
    case QImage::Format_Grayscale8:
      return {wrap(image, CV_8UC1), -1, {}};
    default:
      break;
  }
  QImage converted = image.convertToFormat(QImage::Format_RGBA8888);
  PixelView v{wrap(converted, CV_8UC4), cv::COLOR_RGBA2GRAY, converted};
  return v;
}

cv::Mat greyWorkingCopy(const QImage& image) {
  PixelView view = viewOf(image);
  const int longer = std::max(image.width(), image.height());
  cv::Mat small;
  if (longer > CascadeFaceDetector::kMaxSide) {
    const double f = double(CascadeFaceDetector::kMaxSide) / longer;
    const cv::Size size(std::max(1, int(image.width() * f + 0.5)), std::max(1, int(image.height() * f + 0.5)));
    cv::resize(view.mat, small, size, 0, 0, cv::INTER_AREA);
  } else {
    small = view.mat;
  }
  cv::Mat grey;
  if (view.toGrey >= 0)
    cv::cvtColor(small, grey, view.toGrey);
  else
    grey = small.clone();
  cv::equalizeHist(grey, grey);
  return grey;
}

}  // namespace

FaceDetector& FaceDetector::shared() {
  if (FaceDetector* d = g_override.load()) return *d;
  static CascadeFaceDetector cascade;
  return cascade;
}

void FaceDetector::setSharedForTesting(FaceDetector* d) { g_override.store(d); }

// Lives on the detector's queue only.
struct CascadeFaceDetector::Engine {
  QString file;
  bool loadTried = false;
  QString loadError;
  cv::CascadeClassifier classifier;

  bool ensureLoaded() {
    if (!loadTried) {
      loadTried = true;
      try {
        if (!QFileInfo::exists(file))
          loadError = QStringLiteral("face cascade not found: %1").arg(file);
        else if (!classifier.load(file.toStdString()) || classifier.empty())
          loadError = QStringLiteral("face cascade cannot be loaded: %1").arg(file);
      } catch (const cv::Exception& e) {
        loadError = QStringLiteral("face cascade cannot be loaded: %1").arg(QString::fromStdString(e.what()));
      }
      if (!loadError.isEmpty()) qWarning("platform: %s", qPrintable(loadError));
    }
    return loadError.isEmpty();
  }

  FaceDetection run(const QImage& image) {
    if (image.isNull()) return {0, QStringLiteral("no picture")};
    if (!ensureLoaded()) return {0, loadError};
    try {
      const cv::Mat grey = greyWorkingCopy(image);
      std::vector<cv::Rect> faces;
      classifier.detectMultiScale(grey, faces, kScaleStep, kMinNeighbours, 0, cv::Size(kMinFaceSide, kMinFaceSide));
      return {int(faces.size()), {}};
    } catch (const cv::Exception& e) {
      const QString error = QStringLiteral("face detection failed: %1").arg(QString::fromStdString(e.what()));
      qWarning("platform: %s", qPrintable(error));
      return {0, error};
    }
  }
};

CascadeFaceDetector::CascadeFaceDetector(QString cascadeFile)
    : engine_(std::make_shared<Engine>()), queue_(std::make_unique<SerialQueue>(QStringLiteral("FaceDetector"))) {
  engine_->file = cascadeFile.isEmpty() ? defaultCascadeFile() : std::move(cascadeFile);
}

CascadeFaceDetector::~CascadeFaceDetector() { queue_->shutdown(); }

QString CascadeFaceDetector::defaultCascadeFile() { return QString::fromUtf8(PlatformSettings::kFaceCascadeFile); }

void CascadeFaceDetector::detect(const QImage& image, const QObject* context, Completion completion) {
  const BoundContext asker(context);
  std::shared_ptr<Engine> engine = engine_;
  queue_->async([engine, image, asker, completion = std::move(completion)]() mutable {
    if (asker.isGone()) return;  // nobody waits for this verdict any more
    deliver(asker, std::move(completion), engine->run(image));
  });
}

QImage CascadeFaceDetector::workingCopy(const QImage& image) {
  if (image.isNull()) return {};
  const cv::Mat grey = greyWorkingCopy(image);
  QImage out(grey.cols, grey.rows, QImage::Format_Grayscale8);
  for (int y = 0; y < grey.rows; ++y) memcpy(out.scanLine(y), grey.ptr(y), size_t(grey.cols));
  return out;
}

void FakeFaceDetector::detect(const QImage& image, const QObject* context, Completion completion) {
  images_.append(image);
  const FaceDetection result = image.isNull() ? FaceDetection{0, QStringLiteral("no picture")} : result_;
  const BoundContext asker(context);
  if (delayMs_ <= 0) {
    deliver(asker, std::move(completion), result);
    return;
  }
  Dispatch::main(asker, [delay = delayMs_, result, asker, completion = std::move(completion)] {
    Scheduler::shared().after(delay, [result, asker, completion] {
      if (!asker.isGone() && completion) completion(result);
    });
  });
}

}  // namespace platform
