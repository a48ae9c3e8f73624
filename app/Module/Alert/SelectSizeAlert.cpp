/*
 * Shows a bottom sheet with four aspect-ratio choices and reports the chosen one. showOnKeyWindow
 * builds the sheet in its hidden state, adds it to a window and animates it to the shown state.
 * Taps on the choices move selectIndex_ and the highlight together. Closing and continuing both go
 * through dismiss, which plays the way back, removes the sheet, schedules its deletion and only
 * then runs the completion. The dismissing_ flag is set once and makes the sheet ignore further
 * taps from the moment it starts to leave.
 */
#include "Module/Alert/SelectSizeAlert.h"

#include <QVBoxLayout>

#include "Common/Extension/RoundedView.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Core/UtilsWindow.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace {

const QString kSizeClickScene = QStringLiteral("size_click");

// Label and asset names for one size: the plain image and the one used while highlighted.
struct Choice {
  const char* text;
  const char* image;
  const char* selectImage;
};
// By position, which is also the size's raw value.
constexpr Choice kChoices[] = {{"1:1", "size_1_1", "size_1_1_select"},
                               {"3:4", "size_3_4", "size_3_4_select"},
                               {"4:5", "size_4_5", "size_4_5_select"},
                               {"9:16", "size_9_16", "size_9_16_select"}};

// Changes one role in a copy of the label's palette, so its other colours stay as they were.
void setTextColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

// The four choices side by side with equal distances between their centres, the first
// and the last against the row's ends.
class EqualCenteringRow : public QWidget {
 public:
  explicit EqualCenteringRow(QWidget* parent) : QWidget(parent) {}
  // The row becomes the item's Qt parent and so its owner; items_ only borrows the pointers. The
  // size hint has grown, hence updateGeometry. Placing happens on resize alone, so items are added
  // before the row is laid out.
  void addItem(QWidget* item) {
    item->setParent(this);
    items_.append(item);
    updateGeometry();
  }
  // The sum of the item widths without gaps, and the tallest height; resizeEvent shares out any
  // extra width.
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QWidget* item : items_) {
      w += item->sizeHint().width();
      h = std::max(h, item->sizeHint().height());
    }
    return QSize(w, h);
  }

 protected:
  // Spaces the centres, not the gaps, so items of different widths still sit at a regular pitch.
  // In a row 340 wide with four items 40 wide, the first centre is 20, the last 320 and the
  // distance 100, giving centres 20, 120, 220 and 320.
  void resizeEvent(QResizeEvent*) override {
    const qsizetype n = items_.size();
    if (n == 0) return;
    const qreal first = items_.first()->sizeHint().width() / 2.0;
    const qreal last = width() - items_.last()->sizeHint().width() / 2.0;
    // A single item has no distance to divide by n - 1; it is centred in the row instead.
    const qreal distance = n > 1 ? (last - first) / qreal(n - 1) : 0;
    for (qsizetype i = 0; i < n; ++i) {
      const QSize s = items_[i]->sizeHint();
      const qreal centre = n > 1 ? first + distance * qreal(i) : width() / 2.0;
      items_[i]->setGeometry(QRect(qRound(centre - s.width() / 2.0), (height() - s.height()) / 2, s.width(),
                                   s.height()));
    }
  }

 private:
  QList<QWidget*> items_;
};

}  // namespace

// ---- SizeItemView ----------------------------------------------------------------------

SizeItemView::SizeItemView(const QString& text, const QImage& image, const QImage& selectImage, bool selected,
                           QWidget* parent)
    : QWidget(parent), image_(image), selectImage_(selectImage) {
  iv_ = new QLabel(this);
  iv_->setAlignment(Qt::AlignCenter);
  tv_ = Theme::makeLabel(text, Theme::font(Theme::kBold, 16), this);
  tv_->setWordWrap(false);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(10);
  box->addWidget(iv_);
  box->addWidget(tv_, 0, Qt::AlignHCenter);
  // Comes last because it writes to both labels, which must exist by then.
  setHighlighted(selected);
}

// Image and text colour are set from the same flag here, so they cannot disagree.
void SizeItemView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  iv_->setPixmap(QPixmap::fromImage(highlighted ? selectImage_ : image_));
  setTextColor(tv_, highlighted ? Theme::themeGreen() : Theme::textColor());
}

// ---- SelectSizeAlert -------------------------------------------------------------------

SelectSizeAlert::SelectSizeAlert(QWidget* parent) : QWidget(parent) {
  const qreal screenW = UtilsStore::screenWidth();
  // Set first, because the backdrop and the panel below take their frames from the sheet's own
  // size.
  setGeometry(QRect(0, 0, qRound(screenW), qRound(UtilsStore::screenHeight())));

  // Title and subtitle.
  const QFont titleFont = Theme::font(Theme::kBold, 24);
  // Created without a parent; the panel's layout adopts it when it is added there.
  tvTitle_ = new QLabel;
  tvTitle_->setWordWrap(true);
  platform::AttributedString title(localized(QStringLiteral("select")) + QStringLiteral(" "),
                                   {titleFont, Theme::textColor(), std::nullopt});
  title.append(localized(QStringLiteral("size")), {titleFont, Theme::themeGreen(), std::nullopt});
  platform::setAttributedText(tvTitle_, title);
  tvTitle_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  tvSub_ = Theme::makeLabel(localized(QStringLiteral("select_size_sub")), Theme::font(Theme::kRegular, 12), nullptr,
                            Theme::textColor(0.5));
  tvSub_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // Buttons.
  btClose_ = new platform::Button;
  btClose_->setImage(platform::imageNamed(QStringLiteral("close_alert")), platform::Button::Normal);
  // The close button is in no layout, so it gets its size here, and its position is later worked
  // out from that width.
  btClose_->resize(btClose_->sizeHint());
  btContinue_ = makeTextButton(localized(QStringLiteral("continue")), Theme::font(Theme::kBold, 21),
                               Theme::textOnThemeColor());

  // Choices.
  for (int i = 0; i < 4; ++i)
    sizeViewArray_.append(new SizeItemView(QString::fromLatin1(kChoices[i].text),
                                           platform::imageNamed(QString::fromLatin1(kChoices[i].image)),
                                           platform::imageNamed(QString::fromLatin1(kChoices[i].selectImage)),
                                           i == 0));
  // Must match the choice created as selected above, since selectItem clears the highlight at this
  // index.
  selectIndex_ = SizeType::size_1_1;

  // The button has no final size yet, so its frame is worked out in advance: the screen less the
  // panel's two 20-point margins, at the fixed height of 65. A screen 390 wide gives 350 by 65.
  const QRectF buttonFrame(0, 0, screenW - 40, 65);
  UIView::setGradientBorder(btContinue_, UtilsStore::fadeWhiteColors(), std::nullopt, buttonFrame, std::nullopt, 1,
                            16, {0, 0.5}, {1, 0.5});

  // The backdrop takes no touches itself: taps on it are the sheet's.
  backdrop_ = new RoundedView(Theme::dimmingColor(), 0, this);
  backdrop_->setGeometry(rect());
  backdrop_->setAttribute(Qt::WA_TransparentForMouseEvents);

  // The panel, just below the screen.
  contentView_ = new RoundedView(Theme::sheetBackground(), 21, this);
  contentView_->setCornerRadius(21, RoundedView::TopLeft | RoundedView::TopRight);
  contentView_->setObjectName(QStringLiteral("contentView"));
  // The top edge lies at the sheet's height, so the whole panel starts out of view.
  contentView_->setGeometry(QRect(0, height(), qRound(screenW), kPanelHeight));

  auto* row = new EqualCenteringRow(nullptr);
  for (SizeItemView* item : std::as_const(sizeViewArray_)) row->addItem(item);
  auto* rowBox = new QHBoxLayout;
  rowBox->setContentsMargins(10, 0, 10, 0);
  rowBox->addWidget(row);

  auto* box = new QVBoxLayout(contentView_);
  box->setContentsMargins(20, 20, 20, 50);
  box->setSpacing(0);
  box->addWidget(tvTitle_);
  box->addSpacing(10);
  box->addWidget(tvSub_);
  box->addSpacing(40);
  // The stretch gives the choices whatever height the fixed spacings, texts and button leave in
  // the panel.
  box->addLayout(rowBox, 1);
  box->addSpacing(40);
  btContinue_->setFixedHeight(65);
  box->addWidget(btContinue_);
  btClose_->setParent(contentView_);
  // Keeps 14 points to the panel's right edge: a panel 390 wide and a button 30 wide give x = 346.
  btClose_->move(contentView_->width() - 14 - btClose_->width(), 16);

  // Actions: each bound to the sheet.
  for (int i = 0; i < sizeViewArray_.size(); ++i)
    UIView::ztDIY_view_addWithAction(
        sizeViewArray_[i], platform::bound(this, [this, i] { selectItem(i); }), platform::TouchUpInside);
  UIButton::custom_button_addWithAction(
      btClose_, platform::bound(this, [this] { onClose(); }), platform::TouchUpInside);
  UIView::ztDIY_view_addWithAction(this, platform::bound(this, [this] { onClose(); }), platform::TouchUpInside);
  UIButton::custom_button_addWithAction(
      btContinue_, platform::bound(this, [this] { onContinueTapped(); }), platform::TouchUpInside);

  UIButton::setGradientStyle(btContinue_, UtilsStore::themeGradientColors(), buttonFrame, 16, {0, 0.5}, {1, 0.5});
  // Gives the entrance animation its starting point: clear backdrop, panel below the edge.
  hiddenState();
}

// Returns nullptr when there is no window, and onContinue is then never called. Otherwise the
// sheet belongs to the window and deletes itself after dismissal, so callers must not delete it or
// keep the pointer beyond that.
SelectSizeAlert* SelectSizeAlert::showOnKeyWindow(std::function<void(SizeType)> onContinue) {
  platform::Window* window = platform::Window::keyWindow();
  if (!window) window = currentWindow();
  if (!window) return nullptr;
  auto* sheet = new SelectSizeAlert;
  platform::addSubview(window, sheet);
  platform::ViewAnimation::animate(kAnimationMs / 1000.0, [sheet] { sheet->showAnimation(); });
  // Read only when Continue is tapped, so storing it after the animation has started is early
  // enough.
  sheet->onContinue = std::move(onContinue);
  return sheet;
}

// Serves both as the state before the entrance and as the target of the exit animation.
void SelectSizeAlert::hiddenState() {
  platform::setViewAlpha(backdrop_, 0);
  platform::setViewFrame(contentView_, QRect(0, height(), width(), kPanelHeight));
}

void SelectSizeAlert::showAnimation() {
  platform::setViewAlpha(backdrop_, 1);
  platform::setViewFrame(contentView_, QRect(0, height() - kPanelHeight, width(), kPanelHeight));
}

// Runs at most once per sheet; a later call returns at once and its completion is dropped.
void SelectSizeAlert::dismiss(std::function<void(SizeType)> completion) {
  if (dismissing_) return;
  // Set before the animation starts, so taps during the slide-out change nothing.
  dismissing_ = true;
  platform::ViewAnimation::animate(
      kAnimationMs / 1000.0, [this] { hiddenState(); },
      platform::bound(this, [this, completion = std::move(completion)](bool) {
        // Still the choice made before dismissal, as selectItem refuses changes while the sheet is
        // leaving.
        const SizeType choice = selectIndex_;
        platform::removeFromSuperview(this);
        // Deferred deletion keeps the sheet alive while this callback is still running.
        deleteLater();
        // Runs after the sheet is off the window, so whatever it presents is not covered by it.
        if (completion) completion(choice);
      }));
}

void SelectSizeAlert::selectItem(int position) {
  if (dismissing_ || position < 0 || position >= sizeViewArray_.size()) return;
  // The old choice is cleared before the new one is set, so tapping the selected item again leaves
  // it highlighted. Going from 0 to 2 clears "1:1" and lights "4:5".
  sizeViewArray_[rawValue(selectIndex_)]->setHighlighted(false);
  selectIndex_ = sizeTypeFromRawValue(position).value_or(SizeType::size_1_1);
  sizeViewArray_[position]->setHighlighted(true);
}

void SelectSizeAlert::onClose() {
  // Tested here as well as in dismiss, whose early return would not stop a second tap from
  // requesting another ad.
  if (dismissing_) return;
  // The empty completion means that closing reports no size; onContinue is not called.
  dismiss([](SizeType) {});
  UtilsAd::showInter(kSizeClickScene);
}

void SelectSizeAlert::onContinueTapped() {
  if (dismissing_) return;
  // Passes a copy, and dismiss tests it before the call, so a sheet without a handler simply
  // closes.
  dismiss(onContinue);
  UtilsAd::showInter(kSizeClickScene);
}

