#include "Common/View/LoadingView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsText.h"
#include "Core/UtilsStore.h"
#include "Core/UtilsWindow.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace {
constexpr int kSquare = 129;
constexpr int kStackSpacing = 15;
constexpr int kSideMargin = 40;
constexpr int kClose = 44;
}  // namespace

std::shared_ptr<const QList<QImage>> LoadingView::animationFrames() {
  // Shared by the overlays alive, and let go with the last: at the screen's scale the
  // frames weigh tens of megabytes.
  static std::weak_ptr<const QList<QImage>> shared;
  if (auto frames = shared.lock()) return frames;
  auto frames = std::make_shared<QList<QImage>>();
  for (int i = 0; i < kFrames; ++i)
    frames->append(platform::imageNamed(QStringLiteral("加载_000%1").arg(i, 2, 10, QLatin1Char('0'))));
  shared = frames;
  return frames;
}

LoadingView::LoadingView(QWidget* parent)
    : QWidget(parent),
      home_(parent),
      bgView_(new platform::ImageView(this)),
      animationView_(new platform::ImageView(bgView_)),
      label_(new QLabel(this)),
      closeButton_(new platform::Button(this)) {
  QWidget::hide();
  bgView_->setBackgroundColor(Theme::loadingSquare());
  bgView_->setCornerRadius(21);

  frames_ = animationFrames();
  animationView_->setAnimationImages(*frames_);
  animationView_->setAnimationDuration(3.0);
  animationView_->setAnimationRepeatCount(0);

  label_->setTextFormat(Qt::PlainText);
  label_->setFont(Theme::font(Theme::kBold, 24));
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, Theme::textColor());
  label_->setPalette(palette);
  label_->setText(localized(QStringLiteral("loading")));

  closeButton_->setImage(platform::imageNamed(QStringLiteral("closeCircular")));
  connect(closeButton_, &QAbstractButton::clicked, this, &LoadingView::onClose);
  closeButton_->hide();
  // Up, it holds the keyboard: typing reaches no field beneath, and Esc reaches it.
  setFocusPolicy(Qt::StrongFocus);

  // An overlay whose owner goes while it is up would cover the window for good.
  if (parent) connect(parent, &QObject::destroyed, this, [this] {
    ownerGone_ = true;
    deleteLater();
  });
}

LoadingView::~LoadingView() { cancelTimer(); }

void LoadingView::show() {
  isShowing_ = true;
  platform::Window* window = currentWindow();
  if (window_ && window_ != window) window_->removeEventFilter(this);
  window_ = window;
  if (window) {
    if (parentWidget() != window) setParent(window);
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
    QWidget::show();
    layoutContent();
    setFocus(Qt::OtherFocusReason);
  }
  // Only while shown: screens keep their overlay, hidden, from their start to their end.
  animationView_->startAnimating();
  cancelTimer();
  auto fired = std::make_shared<bool>(false);
  // A repeating timer stopped at its first tick: one that can be cancelled.
  timer_ = platform::Scheduler::shared().repeating(kSlowAfterMs, platform::bound(this, [this, fired] {
    if (*fired) return;
    *fired = true;
    cancelTimer();
    label_->setText(localized(QStringLiteral("wait_a_moment")));
    layoutContent();
  }));
  closeButton_->setVisible(bool(closeHandler));
}

void LoadingView::hide() {
  cancelTimer();
  animationView_->stopAnimating();
  // The keyboard goes back to the window, not to whatever field comes next beneath.
  if (hasFocus())
    if (auto* window = qobject_cast<platform::Window*>(window_.data())) window->resignFocus();
  if (window_) window_->removeEventFilter(this);
  window_ = nullptr;
  QWidget::hide();
  if (parentWidget() != home_) setParent(home_);
  isShowing_ = false;
}

void LoadingView::onClose() {
  // Once its owner is gone the handler's screen may be too: the overlay is on its way out.
  if (!ownerGone_ && closeHandler) closeHandler();
}

void LoadingView::keyPressEvent(QKeyEvent* e) {
  const bool back = e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back ||
                    (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier);
  if (!back) {
    QWidget::keyPressEvent(e);
    return;
  }
  e->accept();
  onClose();
}

void LoadingView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::BackButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  e->accept();
  onClose();
}

bool LoadingView::hasPendingTimer() const { return timer_ && timer_->isValid(); }

void LoadingView::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

bool LoadingView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window_ && e->type() == QEvent::Resize) setGeometry(window_->rect());
  return false;
}

void LoadingView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutContent();
}

void LoadingView::layoutContent() {
  // A column of the square and the text, centred, at least 40 points in from each side.
  const int room = std::max(kSquare, width() - 2 * kSideMargin);
  const QSize text = wrappedTextSize(label_->font(), label_->text(), room);
  const int textWidth = text.width();
  const int textHeight = std::min(2 * QFontMetrics(label_->font()).lineSpacing(), text.height());  // two lines at most
  const int columnHeight = kSquare + kStackSpacing + textHeight;
  const int top = (height() - columnHeight) / 2;
  bgView_->setGeometry((width() - kSquare) / 2, top, kSquare, kSquare);
  animationView_->setGeometry(0, 0, kSquare, kSquare);
  label_->setGeometry((width() - textWidth) / 2, top + kSquare + kStackSpacing, textWidth, textHeight);
  closeButton_->setGeometry(width() - 10 - kClose, int(UtilsStore::statusBarHeight()), kClose, kClose);
}

void LoadingView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::loadingBackdrop());
}
