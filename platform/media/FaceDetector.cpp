/*
 * Counts the faces in a picture by handing its pixels to a separately loaded cascade module. A
 * detection is queued on the detector's serial queue, where the engine loads the cascade if needed
 * and runs it, and the verdict then travels to the main thread through deliver. The module pointer
 * is process-wide, while each detector has its own engine and cascade file. A fake detector
 * follows the same delivery path with scripted results, and an override pointer decides which
 * detector callers share.
 */
#include "platform/media/FaceDetector.h"

#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <vector>

#include "PlatformSettings.h"
#include "platform/media/FaceCascadeModule.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LoadableModule.h"
#include "platform/foundation/Scheduler.h"

namespace platform {
namespace {

// Not owned: whoever installs a detector must keep it alive until the override is replaced and no
// caller still uses the reference from shared().
std::atomic<FaceDetector*> g_override{nullptr};

// From any thread: the asker may be destroyed on the main thread at any moment until the
// completion runs there.
void deliver(const BoundContext& asker, FaceDetector::Completion completion, FaceDetection result) {
  if (!completion) return;
  Dispatch::main(asker, [completion = std::move(completion), result] { completion(result); });
}

namespace fc = facecascade;

// The module, loaded once on first use (from any thread); null with `error` when it cannot be.
const fc::Module* cascadeModule(QString* error) {
  // Both statics are initialised once under the language's thread-safe initialisation, so
  // loadError is written only during that step and merely read afterwards. A failed load is
  // remembered too and is not retried in this process.
  static QString loadError;
  static const fc::Module* module = [] () -> const fc::Module* {
    auto entry = reinterpret_cast<fc::EntryPoint>(
        loadModuleEntry(QString::fromUtf8(PELLORA_FACE_CASCADE_MODULE), fc::kEntryPoint, &loadError));
    if (const fc::Module* m = entry ? entry() : nullptr) return m;
    loadError = QStringLiteral("the face detector cannot be loaded: %1").arg(loadError);
    qWarning("platform: %s", qPrintable(loadError));
    return nullptr;
  }();
  if (!module && error) *error = loadError;
  return module;
}

// The picture's pixels in a layout the module reads; formats it has no layout for get one
// converted copy, kept in `keep`.
fc::Pixels pixelsOf(const QImage& image, QImage* keep) {
  // The view borrows the image's memory, so the image must outlive it. The stride is passed
  // separately because QImage pads rows to four bytes: five RGB888 pixels take 15 bytes but occupy
  // 16.
  auto view = [](const QImage& img, fc::Layout layout) {
    return fc::Pixels{img.constBits(), img.width(), img.height(), size_t(img.bytesPerLine()), layout};
  };
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      // 0xAARRGGBB words: B, G, R, A in memory on a little-endian machine.
      if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) return view(image, fc::Layout::Bgra);
      break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return view(image, fc::Layout::Rgba);
    case QImage::Format_RGB888:
      return view(image, fc::Layout::Rgb);
    case QImage::Format_BGR888:
      return view(image, fc::Layout::Bgr);
    case QImage::Format_Grayscale8:
      return view(image, fc::Layout::Grey);
    default:
      break;
  }
  *keep = image.convertToFormat(QImage::Format_RGBA8888);
  // The view points into `keep`, not into a local, which is why the caller has to hold `keep`
  // until the module has finished reading.
  return view(*keep, fc::Layout::Rgba);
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
  std::unique_ptr<fc::Cascade> cascade;

  // Tries the load once and then repeats the same outcome, so a cascade file that appears after a
  // failure is not picked up by this engine. An empty loadError is the mark of success; when the
  // module is missing, cascadeModule has filled it in already.
  bool ensureLoaded() {
    if (!loadTried) {
      loadTried = true;
      std::string why;
      if (!QFileInfo::exists(file))
        loadError = QStringLiteral("face cascade not found: %1").arg(file);
      else if (const fc::Module* module = cascadeModule(&loadError); module && !(cascade = module->open(file.toStdString(), &why)))
        loadError = QStringLiteral("face cascade %1").arg(QString::fromStdString(why));
      if (!loadError.isEmpty()) qWarning("platform: %s", qPrintable(loadError));
    }
    return loadError.isEmpty();
  }

  // Zero faces with an empty error is a valid verdict, whereas a negative count from the module
  // means failure and becomes zero faces plus an error text. Callers must therefore check the
  // error before trusting a zero.
  FaceDetection run(const QImage& image) {
    if (image.isNull()) return {0, QStringLiteral("no picture")};
    if (!ensureLoaded()) return {0, loadError};
    QImage keep;
    std::string why;
    const int faces = cascade->detect(pixelsOf(image, &keep), fc::Settings{kMaxSide, kScaleStep, kMinNeighbours, kMinFaceSide}, &why);
    if (faces >= 0) return {faces, {}};
    const QString error = QStringLiteral("face detection failed: %1").arg(QString::fromStdString(why));
    qWarning("platform: %s", qPrintable(error));
    return {0, error};
  }
};

CascadeFaceDetector::CascadeFaceDetector(QString cascadeFile)
    : engine_(std::make_shared<Engine>()), queue_(std::make_unique<SerialQueue>(QStringLiteral("FaceDetector"))) {
  engine_->file = cascadeFile.isEmpty() ? defaultCascadeFile() : std::move(cascadeFile);
}

// Shuts the queue down while the members still exist; jobs also hold their own reference to the
// engine.
CascadeFaceDetector::~CascadeFaceDetector() { queue_->shutdown(); }

QString CascadeFaceDetector::defaultCascadeFile() { return QString::fromUtf8(PlatformSettings::kFaceCascadeFile); }

void CascadeFaceDetector::detect(const QImage& image, const QObject* context, Completion completion) {
  const BoundContext asker(context);
  // The job captures the engine rather than `this`, so it does not touch the detector object when
  // it runs.
  std::shared_ptr<Engine> engine = engine_;
  queue_->async([engine, image, asker, completion = std::move(completion)]() mutable {
    if (asker.isGone()) return;  // nobody waits for this verdict any more
    deliver(asker, std::move(completion), engine->run(image));
  });
}

QImage CascadeFaceDetector::workingCopy(const QImage& image) {
  if (image.isNull()) return {};
  const fc::Module* module = cascadeModule(nullptr);
  if (!module) return {};
  QImage keep;
  fc::Grey grey;
  std::string why;
  if (!module->workingCopy(pixelsOf(image, &keep), kMaxSide, &grey, &why)) {
    qWarning("platform: the face working copy cannot be made: %s", why.c_str());
    return {};
  }
  QImage out(grey.width, grey.height, QImage::Format_Grayscale8);
  // Rows are copied singly because the source is packed and QImage rows are padded. At width 798,
  // row 2 starts at byte 1596 in the source but at byte 1600 in the result.
  for (int y = 0; y < grey.height; ++y) memcpy(out.scanLine(y), grey.pixels.data() + size_t(y) * grey.width, size_t(grey.width));
  return out;
}

// Records every picture, null ones included, and fixes the result at call time, so later script
// changes do not alter a pending verdict. A null picture yields the error whatever was scripted.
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
      // The context may have gone during the delay, after the first hop to the main thread, so it
      // is checked again here.
      if (!asker.isGone() && completion) completion(result);
    });
  });
}

}  // namespace platform
