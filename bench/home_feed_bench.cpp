// Scrolling the home feed: 200 templates in 10 categories of 20, in a 390x844 window. One
// frame is one scroll step and the feed painted into a window-sized image. The frames run the
// feed down to its end and back up a sixth of the screen at a time, then bring each row into
// view and scroll it sideways to its end and back, a third of the screen at a time. The
// covers are cached first (read once from the image cache on disk into memory, as after a
// first look at the feed), so every frame draws from memory.
//
// The floor, measured in the same run, paints the same cached covers (scaled once to the
// size they are drawn at) with their hearts, the header's frame and the section titles at
// the same places straight onto the image with QPainter: no widgets, layout or reuse. The
// goal: within 2x of the floor, and no frame of the feed over 16 ms. The longest frame is
// given as wall time and as the main thread's own CPU time (other processes on a busy
// machine lengthen the first, not the second).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Common/Extension/UIImageViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Index/view/HomeImageItem.h"
#include "Module/Index/view/HomeItemView.h"
#include "Module/Index/view/HomeUIView.h"
#include "platform/media/VideoPlayer.h"
#include "platform/media/WebImage.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "support/FloorRatio.h"
#include "support/TemporaryHome.h"

namespace {

constexpr int kCategories = 10;
constexpr int kTemplates = 20;
constexpr QSize kWindow(390, 844);
constexpr qreal kCover = 124;
constexpr qreal kCoverPitch = kCover + 10;  // the row's line spacing
constexpr qreal kSectionTitle = 50;
constexpr qreal kRow = 154;

qreal headerHeight() { return kWindow.width() / 1178.0 * 1374; }
qreal sectionTop(int section) { return headerHeight() + (section - 1) * (kSectionTitle + kRow); }
qreal topInset() { return UtilsStore::statusBarHeight(); }
qreal maxOffset() { return sectionTop(kCategories + 1) + HomeUIView::kBottomInset - kWindow.height(); }
qreal rowMaxOffset() { return kTemplates * kCoverPitch - 10 + 20 - kWindow.width(); }

QString coverUrl(int category, int item) {
  return QStringLiteral("http://127.0.0.1:9/pictures/cover/%1.jpg").arg(category * 100 + item);
}

QList<CategoryBean> catalogue() {
  QList<CategoryBean> list;
  for (int c = 0; c < kCategories; ++c) {
    CategoryBean category;
    category.id = QStringLiteral("category%1").arg(c);
    category.title = QStringLiteral("Category %1").arg(c + 1);
    QList<ArtItemBean> items;
    for (int i = 0; i < kTemplates; ++i) {
      ArtItemBean item;
      item.id = c * 100 + i + 1000;
      item.cover_url = coverUrl(c, i);
      item.categoryID = category.id;
      items << item;
    }
    category.items = items;
    list << category;
  }
  return list;
}

QString coverProcessor() {
  return UIImageView::loadImageOptions(SizeType::size_1_1, HomeImageItem::kCornerRadius, QSizeF(kCover, kCover),
                                       platform::AllCorners)
      .processor->identifier();
}

// The covers as the image cache keeps them after a first load: cropped, rounded, at the
// screen's scale, on disk.
void fillDiskCache() {
  const qreal scale = UtilsStore::screenScale();
  const QString id = coverProcessor();
  platform::WebImageManager& images = platform::WebImageManager::shared();
  QDir().mkpath(images.diskFolder());
  for (int c = 0; c < kCategories; ++c)
    for (int i = 0; i < kTemplates; ++i) {
      QImage img(QSize(int(kCover * scale), int(kCover * scale)), QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath rounded;
      rounded.addRoundedRect(QRectF(img.rect()), 21 * scale, 21 * scale);
      QLinearGradient g(0, 0, img.width(), img.height());
      g.setColorAt(0, QColor::fromHsv((c * 36 + i * 7) % 360, 160, 230));
      g.setColorAt(1, QColor::fromHsv((c * 36 + i * 7 + 120) % 360, 200, 120));
      p.fillPath(rounded, g);
      p.end();
      img.save(images.diskPath(QUrl(coverUrl(c, i)), id), "PNG");
    }
}

// One frame: where the feed stands, and which row is scrolled sideways to where.
struct Frame {
  qreal offset;
  int section = 0;  // 0: no row moved
  qreal rowOffset = 0;
};

std::vector<Frame> frames() {
  std::vector<Frame> out;
  const qreal top = -topInset();
  const qreal step = kWindow.height() / 6.0;
  for (qreal o = top; o < maxOffset(); o += step) out.push_back({o});
  for (qreal o = maxOffset(); o > top; o -= step) out.push_back({o});
  const qreal rowStep = kWindow.width() / 3.0;
  for (int s = 1; s <= kCategories; ++s) {
    // The row in the middle of the screen, within the feed's range.
    const qreal o = std::clamp(sectionTop(s) + kSectionTitle + kRow / 2 - kWindow.height() / 2.0, top, maxOffset());
    for (qreal r = -20; r < rowMaxOffset(); r += rowStep) out.push_back({o, s, r});
    for (qreal r = rowMaxOffset(); r > -20; r -= rowStep) out.push_back({o, s, r});
    out.push_back({o, s, -20});
  }
  return out;
}

struct FeedView {
  FeedView() {
    feed = std::make_unique<HomeUIView>();
    feed->resize(kWindow);
    feed->dataList = catalogue();
    feed->collectionView()->reloadData();
    feed->show();
    QCoreApplication::processEvents();
    feed->collectionView()->layoutIfNeeded();
    // The banner's players are stand-ins: each shows one frame of the clip's size.
    QImage frame(QSize(1178, 1374) / 2, QImage::Format_RGB32);
    frame.fill(QColor(40, 60, 30));
    for (const auto& player : players.players)
      if (player) player->showFrame(frame);
  }
  platform::ScopedFakeVideoPlayers players;
  void show(const Frame& f) {
    platform::CollectionView* list = feed->collectionView();
    list->setContentOffset(QPointF(0, f.offset));
    if (f.section > 0)
      if (auto* row = qobject_cast<HomeItemView*>(list->cellForItem({f.section, 0})))
        row->collectionView()->setContentOffset(QPointF(f.rowOffset, 0));
  }
  std::unique_ptr<HomeUIView> feed;
};

// Runs every frame until no cover is loading any more: the covers are then in memory.
void warmUp(FeedView& view, const std::vector<Frame>& all) {
  platform::WebImageManager& images = platform::WebImageManager::shared();
  for (int pass = 0; pass < 3; ++pass)
    for (const Frame& f : all) {
      view.show(f);
      while (images.pendingCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QCoreApplication::processEvents();
    }
}

struct Floor {
  Floor() : titleFont(Theme::font(Theme::kBold, 18)), allFont(Theme::font(Theme::kBold, 14)) {
    const QString id = coverProcessor();
    for (int c = 0; c < kCategories; ++c)
      for (int i = 0; i < kTemplates; ++i)
        covers << platform::WebImageManager::shared()
                      .memoryImage(QUrl(coverUrl(c, i)), id)
                      .scaled(int(kCover), int(kCover), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    heart = platform::imageNamed(QStringLiteral("favorNormal"));
    chevron = platform::imageNamed(QStringLiteral("indicatorGray"));
    header = QImage(QSize(390, int(std::ceil(headerHeight()))), QImage::Format_ARGB32_Premultiplied);
    header.fill(QColor(40, 60, 30));
    all = localized(QStringLiteral("all"));
  }
  void paint(QImage& target, const Frame& f) const {
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal o = f.offset;
    if (headerHeight() - o > 0) p.drawImage(QPointF(0, -o), header);
    for (int s = 1; s <= kCategories; ++s) {
      const qreal top = sectionTop(s) - o;
      if (top > kWindow.height() || top + kSectionTitle + kRow < 0) continue;
      p.setFont(titleFont);
      p.setPen(Theme::textColor(0.5));
      p.drawText(QRectF(25, top, 280, kSectionTitle), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Category %1").arg(s));
      p.setFont(allFont);
      p.drawText(QRectF(300, top + 26, 46, 20), Qt::AlignRight | Qt::AlignVCenter, all);
      p.drawImage(QPointF(kWindow.width() - 20 - chevron.deviceIndependentSize().width(), top + 30), chevron);
      const qreal rowOffset = f.section == s ? f.rowOffset : -20;
      p.save();
      p.setClipRect(QRectF(0, top + kSectionTitle + 15, kWindow.width(), kCover));
      for (int i = 0; i < kTemplates; ++i) {
        const qreal x = i * kCoverPitch - rowOffset;
        if (x > kWindow.width() || x + kCover < 0) continue;
        const QRectF at(x, top + kSectionTitle + 15, kCover, kCover);
        p.drawImage(at.topLeft(), covers[(s - 1) * kTemplates + i]);
        p.drawImage(QPointF(at.right() - heart.deviceIndependentSize().width(), at.top()), heart);
      }
      p.restore();
    }
  }
  QFont titleFont, allFont;
  QList<QImage> covers;
  QImage heart, chevron, header;
  QString all;
};

double longestFrameMs = 0;
double longestFrameCpuMs = 0;

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
double showMs = 0, renderMs = 0;
int frames_ = 0;
double frameCount = 0;

void BM_Floor(benchmark::State& state) {
  const std::vector<Frame> all = frames();
  Floor floor;
  QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
  size_t i = 0;
  floorratio::timed(state, floorratio::kFloor, 0, [&] { floor.paint(target, all[i++ % all.size()]); });
}

// Made and run through every frame before either case is timed: the covers are then in
// memory, for the floor as for the feed.
FeedView* view = nullptr;
int coversInMemory = 0;

void BM_HomeFeed(benchmark::State& state) {
  const std::vector<Frame> all = frames();
  QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
  size_t i = 0;
  using Clock = std::chrono::steady_clock;
  floorratio::timed(state, "home feed", 0, [&] {
    const auto start = Clock::now();
    const double cpu = threadCpuMs();
    view->show(all[i++ % all.size()]);
    const auto mid = Clock::now();
    target.fill(Qt::transparent);
    view->feed->render(&target);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    showMs += std::chrono::duration<double, std::milli>(mid - start).count();
    renderMs += std::chrono::duration<double, std::milli>(Clock::now() - mid).count();
    ++frames_;
    longestFrameMs = std::max(longestFrameMs, ms);
    longestFrameCpuMs = std::max(longestFrameCpuMs, threadCpuMs() - cpu);
  });
  frameCount = double(all.size());
}

}  // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeFeed)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  TemporaryHome home;
  QApplication app(argc, argv);
  Theme::registerFonts();
  fillDiskCache();
  view = new FeedView;
  warmUp(*view, frames());
  for (int c = 0; c < kCategories; ++c)
    for (int t = 0; t < kTemplates; ++t)
      coversInMemory += !platform::WebImageManager::shared().memoryImage(QUrl(coverUrl(c, t)), coverProcessor()).isNull();
  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  const auto ratio = floorratio::ratio("home feed");
  const auto floor = floorratio::seconds(floorratio::kFloor);
  if (ratio && floor) {
    std::printf("\nhome feed: %.0f frames of scrolling (down and back, each row to its end), %d of %d covers cached\n",
                frameCount, coversInMemory, kCategories * kTemplates);
    std::printf("  %.2fx the floor (%.1f us vs floor %.1f us a frame)\n", *ratio, *ratio * *floor * 1e6,
                *floor * 1e6);
    std::printf("  longest frame %.2f ms (the main thread's own CPU time: %.2f ms); per frame: scroll %.2f ms, paint %.2f ms\n",
                longestFrameMs, longestFrameCpuMs, showMs / frames_, renderMs / frames_);
    std::printf("goal: within 2x of the floor: %s; no frame over 16 ms: %s\n", *ratio <= 2.0 ? "met" : "NOT met",
                longestFrameMs <= 16.0 ? "met" : "NOT met");
  }
  return 0;
}
