/*
 * Builds a full-window overlay with one option row per entry of kAllGenders, and uses the position
 * in that list as the shared index for the rows, their labels and the stored preference. show()
 * places the card under its anchor and fades the overlay in; choose() saves and reports a pick and
 * then goes through hide(), the same way out as a tap on the dimmed area. hide() ends in
 * deleteLater(), so a caller should set onSelectChange before showing and not keep the pointer
 * afterwards.
 */
#include "Module/Setting/view/SelectGenderView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Common/Extension/RoundedView.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Core/UtilsWindow.h"
#include "Module/Setting/Gender.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace {

// The highlight state lives only in this dynamic property: setHighlighted() writes it, while
// isHighlighted() and the option's painting read it.
const char* const kHighlightProperty = "genderHighlighted";

// The card: rounded, clipped, with its thin rim.
class GenderCard : public QWidget {
 public:
  explicit GenderCard(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The pen is 2 wide and centred on the path, so insetting the path by 1 keeps the whole rim
    // within the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    p.fillPath(path, Theme::popoverBackground());
    p.setPen(QPen(Theme::fillColor(0.3), 2));
    p.drawPath(path);
  }
  void resizeEvent(QResizeEvent*) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The mask also clips the child options, which keeps a highlighted first or last row from
    // filling the card's rounded corners.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }

 private:
  static constexpr qreal kRadius = 21;
};

// One option: its highlight painted behind its label.
class GenderOption : public QWidget {
 public:
  explicit GenderOption(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!property(kHighlightProperty).toBool()) return;
    QPainter p(this);
    p.fillRect(rect(), Theme::accentColor(0.1));
  }
};

}  // namespace

SelectGenderView::SelectGenderView() : QWidget(nullptr) {
  setGeometry(0, 0, qRound(screenWidth()), qRound(screenHeight()));
  contentView_ = new GenderCard(this);
  auto* stack = new QVBoxLayout(contentView_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  // The fallback -1 equals no row index, so nothing is highlighted until a gender has been stored.
  const int stored = int(UtilsStore::getInt(kGenderIndexKey, -1));
  for (int i = 0; i < kAllGenders.size(); ++i) {
    auto* option = new GenderOption;
    auto* label = Theme::makeLabel(localized(textKey(kAllGenders.at(i))), Theme::font(Theme::kBold, 16), option);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(option);
    row->setContentsMargins(16, 0, 0, 0);
    row->addWidget(label);
    // Equal stretch makes the rows share the card's height evenly.
    stack->addWidget(option, 1);
    itemList_.append(option);
    labels_.append(label);
    setHighlighted(i, stored == i);
    UIView::ztDIY_view_addWithAction(
        option, platform::bound(this, [this, i] { choose(i); }), platform::TouchUpInside);
  }
  UIView::ztDIY_view_addWithAction(this, platform::bound(this, [this] { hide(); }), platform::TouchUpInside);
}

bool SelectGenderView::isHighlighted(int index) const {
  // value() gives null for an index outside the list, which reads as not highlighted.
  QWidget* option = itemList_.value(index);
  return option && option->property(kHighlightProperty).toBool();
}

void SelectGenderView::setHighlighted(int index, bool on) {
  QWidget* option = itemList_.value(index);
  if (!option) return;
  option->setProperty(kHighlightProperty, on);
  option->update();
}

void SelectGenderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::dimColor(0.3));
}

void SelectGenderView::show(QWidget* anchor) {
  platform::Window* window = currentWindow();
  if (!window || !anchor) {
    // An overlay that is never shown would never reach hide(), so it disposes of itself here.
    deleteLater();
    return;
  }
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 below: an anchor at y 100
  // and 48 high has bottom 147, and the card starts at 147 + 1 + 2 = 150.
  const QRect inWindow(anchor->mapTo(anchor->window(), QPoint(0, 0)), anchor->size());
  contentView_->setGeometry(kSideInset, inWindow.bottom() + 1 + kGapBelowAnchor, width() - 2 * kSideInset,
                            kCardHeight);
  // Made transparent before it joins the window, so that it doesn't flash at full strength ahead
  // of the fade.
  platform::setViewAlpha(this, 0);
  platform::addSubview(window, this);
  platform::ViewAnimation::animate(kFadeSeconds, [this] { platform::setViewAlpha(this, 1); });
}

void SelectGenderView::hide() {
  // Further taps during the fade must not start a second removal. The flag is never reset, as the
  // object serves one showing.
  if (hiding_) return;
  hiding_ = true;
  platform::ViewAnimation::animate(kFadeSeconds, [this] { platform::setViewAlpha(this, 0); },
                                   platform::bound(this, [this](bool) {
                                     platform::removeFromSuperview(this);
                                     deleteLater();
                                   }));
}

void SelectGenderView::choose(int index) {
  if (index < 0 || index >= kAllGenders.size()) return;
  // The old index has to be read before the new one is stored, or the old row would keep its
  // highlight.
  const int previous = int(UtilsStore::getInt(kGenderIndexKey, -1));
  // Clearing comes before setting, so picking the current gender again still leaves it
  // highlighted.
  if (previous >= 0 && previous < itemList_.size()) setHighlighted(previous, false);
  setHighlighted(index, true);
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.set(kGenderIndexKey, qint64(index));
  defaults.synchronize();
  const Gender gender = kAllGenders.at(index);
  // The callback gets the localised label, whereas the log gets the language-independent key.
  if (onSelectChange) onSelectChange(localized(textKey(gender)));
  FeatureLog::log(FeatureEvent::settings_gender, FeatureAction::input, {{QStringLiteral("gender"), textKey(gender)}});
  hide();
}
