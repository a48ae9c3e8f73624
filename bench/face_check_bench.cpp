// The face check of a 12-megapixel photo held in memory (the test portrait scaled to
// 4000x3000): the detector's whole path (queue hop, grey working copy, cascade, delivery
// on the main thread), against a floor measured in the same run: the cascade alone, with
// the same settings, on the same reduced grey picture. Goal: within 1.3x of the floor.
//
// Then the main thread while the photo picker lists, thumbnails and checks photos: forty
// 12 MP JPEGs in a library folder are listed off the main thread, the grid is scrolled to
// its end so each gets its thumbnail, and the newest is chosen, read at screen size and
// checked for a face. A 1 ms timer on the main thread measures the longest
// stretch it was kept busy. Goal: under one frame (16 ms). Beside it, the most CPU time
// the main thread itself used between two ticks: on a loaded machine other processes
// lengthen the gaps without the main thread doing anything.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QApplication>
#include <QSet>
#include <QImage>
#include <QTimer>
#include <QLabel>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <cstdio>
#include <vector>

#include "PlatformSettings.h"
#include "platform/media/FaceDetector.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "Common/View/Theme.h"
#include "Module/SelectPhoto/ImagePickerViewController.h"
#include "Module/SelectPhoto/View/ImagePickerCell.h"
#include "support/CameraPhoto.h"
#include "support/FloorRatio.h"
#include "support/MainThreadProbe.h"
#include "support/TemporaryHome.h"

namespace {

using namespace platform;

const QImage& portrait12MP() {
  static const QImage image =
      QImage(QString::fromUtf8(PlatformSettings::kSourceDir) + "/tests/support/astronaut.jpg")
          .convertToFormat(QImage::Format_RGB32)
          .scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

CascadeFaceDetector& detector() {
  static CascadeFaceDetector d;
  return d;
}

// Waits in an event loop (not a polling one, which would take a core from the detector).
FaceDetection checkAndWait(const QImage& image) {
  FaceDetection result;
  QEventLoop loop;
  detector().detect(image, &loop, [&](const FaceDetection& r) {
    result = r;
    loop.quit();
  });
  loop.exec();
  return result;
}

void BM_Floor(benchmark::State& state) {
  const QImage grey = CascadeFaceDetector::workingCopy(portrait12MP());
  const cv::Mat mat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                    size_t(grey.bytesPerLine()));
  cv::CascadeClassifier cascade(CascadeFaceDetector::defaultCascadeFile().toStdString());
  std::size_t faces = 0;
  floorratio::timed(state, floorratio::kFloor, 0, [&] {
    std::vector<cv::Rect> found;
    cascade.detectMultiScale(mat, found, CascadeFaceDetector::kScaleStep, CascadeFaceDetector::kMinNeighbours, 0,
                             cv::Size(CascadeFaceDetector::kMinFaceSide, CascadeFaceDetector::kMinFaceSide));
    faces = found.size();
  });
  state.counters["faces"] = double(faces);
}

void BM_FaceCheck(benchmark::State& state) {
  checkAndWait(portrait12MP());  // the cascade loads on the first detection
  int faces = 0;
  floorratio::timed(state, "face check", 0, [&] { faces = checkAndWait(portrait12MP()).faces; });
  state.counters["faces"] = double(faces);
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FaceCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

QByteArray jpegOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

struct PickerRun {
  double longestGapMs = 0;
  double longestCpuMs = 0;
  int assets = 0;
  int thumbnails = 0;
  bool face = false;
  double totalMs = 0;
};

// Forty photos: the newest is the portrait, the others camera-like scenes.
void writeLibrary(const QString& folder) {
  const QByteArray scene = jpegOf(cameraPhoto(7));
  const QByteArray face = jpegOf(portrait12MP());
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < 40; ++i) {
    QFile f(QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    f.open(QIODevice::WriteOnly);
    f.write(i == 0 ? face : scene);
    f.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime);
  }
}

// The picker itself, in a phone-sized window: it lists the library, the user scrolls the
// grid to its end a step per frame (every photo gets its thumbnail), back to the top, and
// picks the newest photo, which is read at screen size and checked.
PickerRun measurePicker(const QString& folder) {
  PhotoLibrary library(folder);
  PhotoLibrary::setSharedForTesting(&library);
  Window window;
  auto* root = new ViewController;
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  PickerRun run;
  QEventLoop loop;
  QSet<QString> thumbnailed;
  enum class Stage { Listing, ScrollingDown, Choosing, Checking } stage = Stage::Listing;

  // The window is up before the picker is asked for, as in the application.
  QEventLoop shown;
  QTimer::singleShot(50, &shown, &QEventLoop::quit);
  shown.exec();

  MainThreadProbe probe;
  auto* picker = new ImagePickerViewController;
  root->present(picker, false);
  CollectionView* grid = picker->collectionView();
  // Every frame, as the user would: look at the grid, move it on.
  QTimer frame;
  frame.setInterval(16);
  QObject::connect(&frame, &QTimer::timeout, [&] {
    bool allShown = true;
    for (CollectionViewCell* c : grid->visibleCells()) {
      auto* cell = dynamic_cast<ImagePickerCell*>(c);
      if (!cell) continue;
      if (cell->thumbnailImageView()->image().isNull())
        allShown = false;
      else
        thumbnailed.insert(*cell->representedAssetIdentifier);
    }
    switch (stage) {
      case Stage::Listing:
        if (picker->viewModel().fetchResult.isEmpty() || !allShown) return;
        run.assets = int(picker->viewModel().fetchResult.size());
        stage = Stage::ScrollingDown;
        return;
      case Stage::ScrollingDown: {
        const QPointF end = grid->maximumContentOffset();
        if (grid->contentOffset().y() < end.y()) {
          grid->setContentOffset(QPointF(grid->contentOffset().x(), std::min(end.y(), grid->contentOffset().y() + 40)));
          return;
        }
        if (!allShown) return;
        grid->setContentOffset(grid->minimumContentOffset());
        stage = Stage::Choosing;
        return;
      }
      case Stage::Choosing:
        if (!allShown) return;
        picker->didSelectItemAt(grid, IndexPath{0, 1});
        stage = Stage::Checking;
        return;
      case Stage::Checking:
        if (!picker->isGridInteractive()) return;
        run.face = !picker->image().isNull();
        loop.quit();
        return;
    }
  });
  frame.start();
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  probe.stop();
  frame.stop();
  run.thumbnails = int(thumbnailed.size());
  run.longestGapMs = probe.longestGapMs();
  run.longestCpuMs = probe.longestCpuMs();
  run.totalMs = probe.elapsedMs();
  root->dismiss(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  PhotoLibrary::setSharedForTesting(nullptr);
  return run;
}

// The same timer with nothing to do: how long this machine alone keeps the main thread
// from its ticks (other processes, the scheduler).
double idleGapMs(int ms) {
  MainThreadProbe probe;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  probe.stop();
  return probe.longestGapMs();
}

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome home;
  QApplication app(argc, argv);
  // By the time a user opens the picker the application's main screen is up: its texts laid
  // out in the theme's fonts and its vector assets drawn. The first of each in the process
  // (font matching, the vector renderer) belongs to that screen, not to the picker.
  {
    QLabel title;
    title.setFont(Theme::font(Theme::kBold, 17));
    title.setText(QStringLiteral("Trending"));
    title.adjustSize();
    platform::imageNamed(QStringLiteral("user"));
  }
  MediaAuthorization authorization(home.filePath("privacy.json"));
  authorization.setStatus(MediaKind::Photos, AuthorizationStatus::Authorized);
  MediaAuthorization::setSharedForTesting(&authorization);
  portrait12MP();

  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  floorratio::printRatio("face check of a 12 MP photo", "face check", "cascade alone", 1.3);

  const QString folder = home.filePath("library");
  QDir().mkpath(folder);
  writeLibrary(folder);
  PickerRun worst;
  double mostCpuMs = 0;
  for (int i = 0; i < 3; ++i) {
    const PickerRun run = measurePicker(folder);
    std::printf("  picker run %d: longest gap %.2f ms, most main-thread CPU between ticks %.2f ms, %.0f ms in all\n", i + 1,
                run.longestGapMs, run.longestCpuMs, run.totalMs);
    if (run.longestGapMs >= worst.longestGapMs) worst = run;
    mostCpuMs = std::max(mostCpuMs, run.longestCpuMs);
  }
  std::printf("main thread while forty 12 MP photos are listed (%d), thumbnailed (%d) and one checked (face: %s): "
              "longest busy stretch %.2f ms in %.0f ms (largest gap of a 1 ms timer, worst of 3; goal under 16 ms: %s); "
              "most CPU the main thread used between two ticks (any run) %.2f ms\n",
              worst.assets, worst.thumbnails, worst.face ? "yes" : "no", worst.longestGapMs, worst.totalMs,
              worst.longestGapMs < 16.0 ? "met" : "NOT met", mostCpuMs);
  std::printf("the same timer on an idle main thread for 1 s: largest gap %.2f ms\n", idleGapMs(1000));
  MediaAuthorization::setSharedForTesting(nullptr);
  return 0;
}
