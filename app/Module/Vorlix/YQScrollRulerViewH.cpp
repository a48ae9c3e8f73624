/*
 * A horizontal ruler whose ticks slide under a fixed centre line, the scroll offset standing for
 * the value. The strip is a collection view with a blank head, a run of tick groups and a footer
 * carrying the closing tick; head and footer are half the ruler wide, so the first and the last
 * tick can both reach the centre. Scrolling reports the value of the nearest step to the delegate.
 * Once a drag or its deceleration ends, the strip is animated onto that tick, and the end of the
 * animation reports the value again.
 */
#include "Module/Vorlix/YQScrollRulerViewH.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

#include "Common/View/Theme.h"

using platform::CollectionView;
using platform::CollectionViewCell;
using platform::IndexPath;

namespace {

const QString kHeadCell = QStringLiteral("headCell");
const QString kFooterCell = QStringLiteral("footerCell");
const QString kCustomCell = QStringLiteral("customeCell");

// Long and short ticks of a group.
constexpr qreal kLongTickWidth = 2;
constexpr qreal kLongTickHeight = 12;
constexpr qreal kShortTickHeight = 4;

struct RulerSettings {
  QFont labelFont;
  bool showLabel = false;
  qreal height = 0;
};

// There is one copy for all rulers, written by each constructor, so the static getters return the
// values of the ruler built last.
RulerSettings& settings() {
  static RulerSettings s;
  return s;
}

// Finds a view placed in a cell earlier. Tags must not be 0, because a child without the property
// also reads as 0.
QWidget* viewWithTag(QWidget* parent, int tag) {
  for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property("tag").toInt() == tag) return w;
  return nullptr;
}

void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(r, radius, radius);
}

// Views over the strip that never take a touch: the drag belongs to the strip.
QWidget* makeMark(QWidget* parent, const QRectF& frame, const QColor& color, qreal radius) {
  class Mark : public QWidget {
   public:
    Mark(QWidget* parent, QColor color, qreal radius) : QWidget(parent), color_(color), radius_(radius) {
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      fillRounded(p, rect(), radius_, color_);
    }

   private:
    QColor color_;
    qreal radius_;
  };
  auto* mark = new Mark(parent, color, radius);
  mark->setGeometry(frame.toRect());
  return mark;
}

}  // namespace

// ---- YQRulerView ---------------------------------------------------------------------

YQRulerView::YQRulerView(const QColor& color, int between, const QRectF& frame, QWidget* parent)
    : QWidget(parent), betweenNumber(between), strokeColor(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(frame.toRect());
}

// One group: a long tick at its left edge, then the short ones. The group does not draw its own
// right end, since the next group's long tick, or the footer's, falls there.
QList<QRectF> YQRulerView::tickRects() const {
  const qreal top = (height() - kLongTickHeight) / 2;
  QList<QRectF> ticks{QRectF(0, top, kLongTickWidth, kLongTickHeight)};
  // With `betweenNumber` 10 this adds 9 short ticks, at 1 to 9 spacings. The + 4 centres them on
  // the long one, (12 - 4) / 2: in a height of 60 the long tick spans 24 to 36 and the short ones
  // 28 to 32.
  for (int i = 2; i <= betweenNumber; ++i)
    ticks.append(QRectF((i - 1) * YQScrollRulerViewH::kTickSpacing, top + 4, kLongTickWidth, kShortTickHeight));
  return ticks;
}

void YQRulerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  for (const QRectF& r : tickRects()) fillRounded(p, r, 1, strokeColor);
}

// ---- YQFooterRulerView2 --------------------------------------------------------------

YQFooterRulerView2::YQFooterRulerView2(const QColor& color, const QRectF& frame, QWidget* parent)
    : QWidget(parent), strokeColor(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(frame.toRect());
}

// This tick sits at the left edge of the footer, exactly where the last group ends, and so marks
// the end of the scale.
QRectF YQFooterRulerView2::tickRect() const {
  return QRectF(0, (height() - kLongTickHeight) / 2, YQScrollRulerViewH::kRulerLineWidth, kLongTickHeight);
}

void YQFooterRulerView2::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, tickRect(), 1, strokeColor);
}

// ---- YQScrollRulerViewH ----------------------------------------------------------------

YQScrollRulerViewH::YQScrollRulerViewH(const QColor& strokeColor, const QColor& indicatorColor, int betweenNum,
                                       int step, const QString& unit, const QString& endNumText,
                                       const QRectF& frame, double minValue, double maxValue, qreal labelFontSize,
                                       double endNumber, const QColor& endNumTextColor, bool showLabel,
                                       QWidget* parent)
    : QWidget(parent),
      betweenNum_(std::max(1, betweenNum)),
      stepNum_(0),
      maxValue_(maxValue),
      minValue_(minValue),
      step_(step),
      unit_(unit),
      endNumber_(endNumber),
      endNumText_(endNumText),
      endNumTextColor_(endNumTextColor),
      strokeColor_(strokeColor) {
  // Counts whole groups: a range of 100 with step 1 and 10 ticks a group gives 10, and a range of
  // 105 also gives 10, the rest being dropped. The test keeps out a zero step, which would divide
  // by zero, and an infinite or NaN range, which cannot be converted to int.
  if (step_ > 0 && std::isfinite(maxValue_ - minValue_))
    stepNum_ = int(std::trunc((maxValue_ - minValue_) / step_)) / betweenNum_;
  // A maximum below the minimum gives a negative count; as 0 it leaves just the head and the
  // footer.
  stepNum_ = std::max(0, stepNum_);
  setGeometry(frame.toRect());

  QFont font;
  font.setPixelSize(std::max(1, qRound(labelFontSize)));
  settings() = {font, showLabel, frame.height()};

  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Horizontal);
  // No insets or spacing anywhere: a gap between cells would shift the ticks away from the offsets
  // that values are computed from.
  layout->setSectionInset({});
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  collectionView_ = new CollectionView(layout, this);
  collectionView_->setObjectName(QStringLiteral("rulerStrip"));
  collectionView_->setGeometry(QRect(0, 0, width(), height()));
  // The identifiers are registered before the data source is set, as `cellForItemAt` dequeues by
  // them.
  collectionView_->registerCell(kHeadCell, [] { return new CollectionViewCell; });
  collectionView_->registerCell(kFooterCell, [] { return new CollectionViewCell; });
  collectionView_->registerCell(kCustomCell, [] { return new CollectionViewCell; });
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);

  // The ticks fade out towards both ends.
  auto* fade = new QGraphicsOpacityEffect(collectionView_);
  // Only the alpha of these colours matters to the mask. It spans the width the ruler has at
  // construction.
  QLinearGradient mask(0, 0, width(), 0);
  mask.setColorAt(0, Theme::textColor(0));
  mask.setColorAt(0.5, Theme::textColor(1));
  mask.setColorAt(1, Theme::textColor(0));
  // Set explicitly because Qt's opacity effect starts at 0.7, which would dim even the middle.
  fade->setOpacity(1);
  fade->setOpacityMask(mask);
  collectionView_->setGraphicsEffect(fade);

  // The centre line and its marker.
  makeMark(this, QRectF(width() / 2.0 - 0.5, 0, 1, height()), indicatorColor, 0)->setObjectName("centreLine");
  // Both marks are children of the ruler and not of the strip, so they neither scroll nor fade.
  // They are created after the strip, and the marker after the line, because later siblings are
  // stacked on top.
  makeMark(this, QRectF(width() / 2.0 - 4, (height() - 24) / 2.0, 8, 24), Theme::themeGreen(), 4)
      ->setObjectName("centreMarker");
}

QFont YQScrollRulerViewH::rulerLabelFont() { return settings().labelFont; }
bool YQScrollRulerViewH::rulerShowLabel() { return settings().showLabel; }
qreal YQScrollRulerViewH::rulerHeight() { return settings().height; }

// `index` counts ticks from the minimum and is not a value: with minimum 18 and step 1, value 25
// is index 7. A fraction is cut off, so 7.9 also goes to tick 7.
void YQScrollRulerViewH::scrollTo(double index, bool animated) {
  collectionView_->setContentOffset(QPointF(kTickSpacing * std::trunc(index), 0), animated);
}

namespace {
// Whole steps of the offset, the remainder above 5 points counting as one more.
qint64 stepsForOffset(qreal offsetX) {
  const qint64 o = qint64(std::trunc(offsetX));
  const qint64 spacing = qint64(YQScrollRulerViewH::kTickSpacing);
  // An offset 6 points past the third tick counts as four steps, 5 points past it as three.
  // Division truncates towards zero, so a small pull to the left of the start still gives step 0.
  return o / spacing + (o % spacing > 5 ? 1 : 0);
}
}  // namespace

// With minimum 18 and step 1, four steps give 22. The result is not clamped to the range here.
double YQScrollRulerViewH::valueForOffset(qreal offsetX) const {
  return step_ * double(stepsForOffset(offsetX)) + minValue_;
}

// Uses the same rounding as `valueForOffset`, so the strip comes to rest on the tick whose value
// was reported for that offset.
qreal YQScrollRulerViewH::settledOffset(qreal offsetX) const {
  return kTickSpacing * qreal(stepsForOffset(offsetX));
}

// The groups plus the head and the footer; item 0 is the head and item `stepNum_ + 1` the footer.
int YQScrollRulerViewH::numberOfItemsInSection(CollectionView*, int) { return stepNum_ + 2; }

CollectionViewCell* YQScrollRulerViewH::cellForItemAt(CollectionView* cv, const IndexPath& ip) {
  if (ip.item == 0) return cv->dequeueReusableCell(kHeadCell, ip);
  if (ip.item == stepNum_ + 1) {
    CollectionViewCell* cell = cv->dequeueReusableCell(kFooterCell, ip);
    // A reused cell may already hold its footer view, so one is created only when none is found.
    // The cast relies on this tag being set on nothing but footer views.
    auto* footer = static_cast<YQFooterRulerView2*>(viewWithTag(cell->contentView(), kFooterTag));
    if (!footer) {
      footer = new YQFooterRulerView2(strokeColor_, QRectF(0, 0, width() / 2.0, height()), cell->contentView());
      footer->setProperty("tag", kFooterTag);
    }
    footer->footerMaxValue = int(std::trunc(maxValue_));
    footer->footerUnit = unit_;
    return cell;
  }
  CollectionViewCell* cell = cv->dequeueReusableCell(kCustomCell, ip);
  auto* ruler = static_cast<YQRulerView*>(viewWithTag(cell->contentView(), kRulerTag));
  if (!ruler) {
    // Colour, tick count and size are fixed when the view is created; only the range fields below
    // are refreshed when the cell is reused.
    ruler = new YQRulerView(strokeColor_, betweenNum_, QRectF(0, 0, betweenNum_ * kTickSpacing, height()),
                            cell->contentView());
    ruler->setProperty("tag", kRulerTag);
  }
  ruler->step = step_;
  ruler->unit = unit_;
  // Groups start at item 1, hence the - 1: with minimum 0, step 1 and 10 ticks a group, item 3
  // covers 20 to 30.
  ruler->minValue = minValue_ + step_ * betweenNum_ * (ip.item - 1);
  ruler->maxValue = ruler->minValue + step_ * betweenNum_;
  ruler->startNum = ruler->minValue;
  return cell;
}

std::optional<QSizeF> YQScrollRulerViewH::sizeForItemAt(CollectionView*, platform::CollectionViewLayout*,
                                                        const IndexPath& ip) {
  // The half width at each end puts the first tick under the centre line at offset 0 and the last
  // one there at the far end. These sizes must match the frames given to the views in
  // `cellForItemAt`.
  if (ip.item == 0 || ip.item == stepNum_ + 1) return QSizeF(width() / 2.0, height());
  return QSizeF(betweenNum_ * kTickSpacing, height());
}

void YQScrollRulerViewH::report(double value) {
  // Without a delegate the value is simply dropped.
  if (YQScrollRulerDelegate* d = delegate_.get()) d->rulerValueChanged(value);
}

void YQScrollRulerViewH::settle(platform::ScrollView* scrollView) {
  scrollView->setContentOffset(QPointF(settledOffset(scrollView->contentOffset().x()), 0), true);
}

void YQScrollRulerViewH::scrollViewDidScroll(platform::ScrollView* scrollView) {
  // Runs for each scroll step and does not filter repeats, so the delegate can receive the same
  // value many times in a row.
  report(valueForOffset(scrollView->contentOffset().x()));
}

void YQScrollRulerViewH::scrollViewDidEndDragging(platform::ScrollView* scrollView, bool willDecelerate) {
  // A strip that still has momentum is left to run; `scrollViewDidEndDecelerating` settles it once
  // it stops.
  if (!willDecelerate) settle(scrollView);
}

void YQScrollRulerViewH::scrollViewDidEndDecelerating(platform::ScrollView* scrollView) { settle(scrollView); }

void YQScrollRulerViewH::scrollViewDidEndScrollingAnimation(platform::ScrollView* scrollView) {
  // Whole steps only: an animation always ends on a tick.
  const qint64 o = qint64(std::trunc(scrollView->contentOffset().x()));
  // On a tick there is no remainder to round, so the plain quotient gives the same value as
  // `valueForOffset`.
  report(step_ * double(o / qint64(kTickSpacing)) + minValue_);
}
