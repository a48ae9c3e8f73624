/*
 * Shows progress through a number of steps as a row of small bars, those up to and including the
 * current index in the selected colour. A new count destroys and rebuilds the bars, while the
 * other setters only recolour the ones there. The constructor makes the inner layout first because
 * building puts bars into it.
 */
#include "Common/View/ProgressIndicatorView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "Common/View/Theme.h"

namespace {

// A plain bar in one colour, its ends rounded with radius 2.5.
class IndicatorBar : public QWidget {
 public:
  explicit IndicatorBar(QWidget* parent) : QWidget(parent) {
    setFixedSize(ProgressIndicatorView::kBarWidth, ProgressIndicatorView::kBarHeight);
  }
  QColor color;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 2.5, 2.5);
    p.fillPath(path, color);
  }
};

}  // namespace

ProgressIndicatorView::ProgressIndicatorView(QWidget* parent)
    : QWidget(parent), normalColor_(Theme::textColor(0.5)), selectedColor_(Theme::themeGreen()) {
  setupStackView();
  buildIndicators();
}

void ProgressIndicatorView::setupStackView() {
  indicatorStackView_ = new QWidget(this);
  stackLayout_ = new QHBoxLayout(indicatorStackView_);
  stackLayout_->setContentsMargins(0, 0, 0, 0);
  stackLayout_->setSpacing(kSpacing);
  stackLayout_->setAlignment(Qt::AlignCenter);
  // Pinned to all four edges.
  auto* pin = new QHBoxLayout(this);
  pin->setContentsMargins(0, 0, 0, 0);
  pin->addWidget(indicatorStackView_);
}

void ProgressIndicatorView::buildIndicators() {
  // Deleting a widget also takes it out of its layout, so only the list of pointers, now dangling,
  // has to be cleared by hand.
  qDeleteAll(indicators_);
  indicators_.clear();
  for (int i = 0; i < totalIndicators_; ++i) {
    auto* bar = new IndicatorBar(indicatorStackView_);
    stackLayout_->addWidget(bar);
    indicators_.append(bar);
  }
  colorIndicators();
  updateGeometry();
}

QColor ProgressIndicatorView::indicatorColor(int i) const {
  // The current bar counts as reached: index 1 of 3 gives selected, selected, normal. Nothing
  // clamps the index, so -1 leaves every bar normal and a large one selects them all.
  return currentIndicatorIndex_ < i ? normalColor_ : selectedColor_;
}

void ProgressIndicatorView::colorIndicators() {
  for (int i = 0; i < indicators_.size(); ++i) {
    // The cast holds because buildIndicators() alone fills the list, and it adds nothing but
    // IndicatorBar.
    static_cast<IndicatorBar*>(indicators_[i])->color = indicatorColor(i);
    indicators_[i]->update();
  }
}

void ProgressIndicatorView::setTotalIndicators(int count) {
  totalIndicators_ = std::max(0, count);
  buildIndicators();
}

void ProgressIndicatorView::setCurrentIndicatorIndex(int index) {
  currentIndicatorIndex_ = index;
  colorIndicators();
}

void ProgressIndicatorView::setNormalColor(const QColor& color) {
  normalColor_ = color;
  colorIndicators();
}

void ProgressIndicatorView::setSelectedColor(const QColor& color) {
  selectedColor_ = color;
  colorIndicators();
}

QSize ProgressIndicatorView::sizeHint() const {
  const int n = int(indicators_.size());
  // Three bars need 3 * 32 + 2 * 10 = 116 points; with no bars the gap term would be -10, hence
  // the separate case.
  return QSize(n > 0 ? n * kBarWidth + (n - 1) * kSpacing : 0, kBarHeight);
}
