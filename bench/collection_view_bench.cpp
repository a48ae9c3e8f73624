// Scrolling a picture grid: 600 items in three columns of 124x124 pictures with a caption
// under each, in a 390x844 window. A step scrolls a third of the screen (down to the end,
// then back up) and paints the view into a window-sized image. The floor, measured in the
// same run, paints the same pictures and captions at the same places straight onto the
// image with QPainter, with no widgets, layout or reuse at all. The goal is a step within
// 2x of the floor; the summary also gives how many cells exist as widgets.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "support/FloorRatio.h"

using namespace platform;

namespace {

constexpr int kItems = 600;
constexpr int kColumns = 3;
constexpr int kPicture = 124;
constexpr int kCaption = 22;
constexpr int kSpacing = 9;  // 3 x 124 + 2 x 9 = 390: the columns fill the width
constexpr QSize kWindow(390, 844);
constexpr qreal kStep = kWindow.height() / 3.0;
constexpr int kRowPitch = kPicture + kCaption + kSpacing;
constexpr int kRows = (kItems + kColumns - 1) / kColumns;
constexpr qreal kMaxOffset = kRows * kRowPitch - kSpacing - kWindow.height();

// A few dozen distinct pictures, as a feed of thumbnails would have.
const QList<QImage>& pictures() {
  static const QList<QImage> all = [] {
    QList<QImage> list;
    for (int i = 0; i < 24; ++i) {
      QImage img(kPicture, kPicture, QImage::Format_ARGB32_Premultiplied);
      QPainter p(&img);
      QLinearGradient g(0, 0, kPicture, kPicture);
      g.setColorAt(0, QColor::fromHsv(i * 15, 160, 230));
      g.setColorAt(1, QColor::fromHsv((i * 15 + 120) % 360, 200, 120));
      p.fillRect(img.rect(), g);
      p.setBrush(QColor::fromHsv((i * 47) % 360, 90, 250));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPoint(kPicture / 2, kPicture / 2), 20 + i, 30);
      list << img;
    }
    return list;
  }();
  return all;
}

QString captionFor(int item) { return QStringLiteral("Template %1").arg(item + 1); }
const QImage& pictureFor(int item) { return pictures()[item % pictures().size()]; }

// The offsets of successive steps: down by a third of the screen to the end, then back.
class Stepper {
 public:
  qreal next() {
    offset_ += down_ ? kStep : -kStep;
    if (offset_ >= kMaxOffset) {
      offset_ = kMaxOffset;
      down_ = false;
    } else if (offset_ <= 0) {
      offset_ = 0;
      down_ = true;
    }
    return offset_;
  }

 private:
  qreal offset_ = 0;
  bool down_ = true;
};

class PictureView : public QWidget {
 public:
  using QWidget::QWidget;
  void setImage(const QImage& image) {
    image_ = image;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.isNull()) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image_);
  }

 private:
  QImage image_;
};

class PictureCell : public CollectionViewCell {
 public:
  PictureCell() {
    picture = new PictureView(this);
    picture->setGeometry(0, 0, kPicture, kPicture);
    caption = new QLabel(this);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, kPicture, kPicture, kCaption);
  }
  void prepareForReuse() override {
    picture->setImage(QImage());
    caption->clear();
  }
  PictureView* picture;
  QLabel* caption;
};

class Grid : public CollectionViewDataSource {
 public:
  int numberOfItemsInSection(CollectionView*, int) override { return kItems; }
  CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
    auto* cell = static_cast<PictureCell*>(cv->dequeueReusableCell("picture", ip));
    cell->picture->setImage(pictureFor(ip.item));
    cell->caption->setText(captionFor(ip.item));
    return cell;
  }
};

struct GridView {
  GridView() {
    auto* layout = new CollectionViewFlowLayout;
    layout->setItemSize(QSizeF(kPicture, kPicture + kCaption));
    layout->setMinimumInteritemSpacing(kSpacing);
    layout->setMinimumLineSpacing(kSpacing);
    cv = std::make_unique<CollectionView>(layout);
    cv->registerCell<PictureCell>("picture");
    cv->resize(kWindow);
    cv->setDataSource(&grid);
    // Shown, as in the application: showing, hiding and moving widgets cost more then.
    cv->show();
    QCoreApplication::processEvents();
    cv->layoutIfNeeded();
  }
  Grid grid;
  std::unique_ptr<CollectionView> cv;
};

int liveCells = 0;
int cellWidgets = 0;

void BM_Floor(benchmark::State& state) {
  QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
  const QFont font = QApplication::font();
  const QColor text = QApplication::palette().color(QPalette::WindowText);
  Stepper stepper;
  floorratio::timed(state, floorratio::kFloor, 0, [&] {
    const qreal offset = stepper.next();
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.setFont(font);
    p.setPen(text);
    const int top = qRound(offset);
    const int firstRow = std::max(0, int(offset) / kRowPitch);
    const int lastRow = std::min(kRows - 1, int(offset + kWindow.height()) / kRowPitch);
    for (int row = firstRow; row <= lastRow; ++row)
      for (int col = 0; col < kColumns; ++col) {
        const int item = row * kColumns + col;
        if (item >= kItems) break;
        const QPoint at(col * (kPicture + kSpacing), row * kRowPitch - top);
        p.drawImage(at, pictureFor(item));
        p.drawText(QRect(at + QPoint(0, kPicture), QSize(kPicture, kCaption)), Qt::AlignCenter, captionFor(item));
      }
  });
}

void BM_CollectionView(benchmark::State& state) {
  GridView view;
  QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
  Stepper stepper;
  floorratio::timed(state, "collection view", 0, [&] {
    view.cv->setContentOffset(QPointF(0, stepper.next()));
    target.fill(Qt::transparent);
    view.cv->render(&target);
  });
  liveCells = 0;
  const auto cells = view.cv->contentView()->findChildren<PictureCell*>(Qt::FindDirectChildrenOnly);
  for (PictureCell* c : cells)
    if (!c->isHidden()) ++liveCells;
  cellWidgets = int(cells.size());
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectionView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto floor = floorratio::seconds(floorratio::kFloor);
  const auto ratio = floorratio::ratio("collection view");
  if (floor && ratio) {
    std::printf("\ncollection view: scroll a third of the screen and paint, 600 pictures in 3 columns\n");
    std::printf("  %.2fx the floor (%.1f us vs floor %.1f us)\n", *ratio, *ratio * *floor * 1e6, *floor * 1e6);
    std::printf("  cells shown %d, cell widgets in all (shown and pooled) %d\n", liveCells, cellWidgets);
    std::printf("goal: within 2x of the floor: %s\n", *ratio <= 2.0 ? "met" : "NOT met");
  }
  return 0;
}
