/*
 * Runs the feedback form: a message box with a counter in its corner, an e-mail field and a submit
 * button. The controls are made without a parent; viewDidLoad adopts them into the view and one
 * layout pass places them. An edit is first put to shouldChangeTextIn, and the change then arrives
 * in textViewDidChange, which refreshes the counter and the button's enabled state. Submitting
 * logs both fields and pops the screen.
 */
#include "Module/Setting/FeedbackViewController.h"

#include <QPainter>
#include <QPainterPath>

#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsStore.h"
#include "Module/Setting/view/EWTextView.h"
#include "Module/Setting/view/EmailView.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextEditing.h"

namespace {

// Equal to the border radius in the message box's style sheet, so the counter's rounded
// bottom-right corner follows the corner of the box it sits in.
constexpr qreal kCountRadius = 21;

QString span(const QString& text, const QColor& color) {
  // Escaping comes before the spaces are replaced; the other way round, the ampersand of each
  // entity would itself be escaped and show as text. Rich text collapses runs of ordinary spaces,
  // which would lose the counter's padding.
  return QStringLiteral("<span style=\"color:%1\">%2</span>")
      .arg(Theme::cssColor(color), text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
}

}  // namespace

void FeedbackCountLabel::paintEvent(QPaintEvent* e) {
  {
    // The inner scope ends this painter before the base class paints the text, as two painters
    // must not be active on one widget at once.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded on the top-left and bottom-right corners only.
    const QRectF r = rect();
    QPainterPath path;
    path.moveTo(r.left() + kCountRadius, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom() - kCountRadius);
    path.quadTo(r.right(), r.bottom(), r.right() - kCountRadius, r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + kCountRadius);
    path.quadTo(r.left(), r.top(), r.left() + kCountRadius, r.top());
    p.fillPath(path, Theme::fillColor(0.08));
  }
  QLabel::paintEvent(e);
}

FeedbackViewController::FeedbackViewController(QObject* parent) : ZTBaseViewController(parent) {
  email_ = new EmailView;
}

FeedbackViewController::~FeedbackViewController() = default;

EWTextView* FeedbackViewController::etText() {
  if (etText_) return etText_;
  etText_ = new EWTextView;
  etText_->setFrameShape(QFrame::NoFrame);
  QFont f = etText_->font();
  f.setPixelSize(16);
  etText_->setFont(f);
  etText_->setContentInset(QMargins(20, 20, 20, 20));
  etText_->document()->setDocumentMargin(5);
  etText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  etText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  etText_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: 21px; }")
                             .arg(Theme::cssColor(Theme::fillColor(0.1))));
  QPalette p = etText_->palette();
  p.setColor(QPalette::Text, Theme::textColor());
  p.setColor(QPalette::Highlight, Theme::accentColor(0.4));
  etText_->setPalette(p);
  etText_->setPlaceHolder(localized(QStringLiteral("feedback_placeholder")));
  etText_->setPlaceHolderColor(Theme::textColor(0.5));
  etText_->setDelegate(this);
  return etText_;
}

platform::Button* FeedbackViewController::btn() {
  if (btn_) return btn_;
  btn_ = makeTextButton(localized(QStringLiteral("submit")), Theme::font(Theme::kBold, 21), Theme::textOnThemeColor());
  UIButton::setGradientStyle(btn_, Theme::themeGradient(), QRectF(0, 0, screenWidth() - 40, 65), 16, QPointF(0, 0.5),
                   QPointF(1, 0.5));
  btn_->setEnabled(false);
  return btn_;
}

QLabel* FeedbackViewController::countLabel() {
  if (countLabel_) return countLabel_;
  countLabel_ = new FeedbackCountLabel;
  countLabel_->setFont(Theme::font(Theme::kRegular, 16));
  countLabel_->setTextFormat(Qt::RichText);
  countLabel_->setAlignment(Qt::AlignCenter);
  // showCount calls countLabel() again, so countLabel_ must already be set here or the two would
  // recurse without end.
  showCount(0);
  return countLabel_;
}

QString FeedbackViewController::counterText(int count) {
  return QStringLiteral("   ") + QString::number(count) + QStringLiteral("/") + QString::number(kLimit) +
         QStringLiteral("   ");
}

void FeedbackViewController::showCount(int count) {
  count_ = count;
  // Two runs: the count in faint white, the limit in the faint accent. Only digits and
  // spaces go into the markup.
  const QString first = QStringLiteral("   ") + QString::number(count) + QStringLiteral("/");
  const QString second = QString::number(kLimit) + QStringLiteral("   ");
  countLabel()->setText(span(first, Theme::textColor(0.5)) + span(second, Theme::accentColor(0.5)));
  countLabel_->setAccessibleName(counterText(count));
  // The label is as wide as its text, so a count with more digits has to be placed again to keep
  // its right edge.
  if (isViewLoaded()) viewDidLayoutSubviews();
}

void FeedbackViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  titleButton_ = makeTitleButton(localized(QStringLiteral("feedback")));
  titleButton_->setParent(v);
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(this); });
  for (QWidget* w : {static_cast<QWidget*>(titleButton_), static_cast<QWidget*>(etText()),
                     static_cast<QWidget*>(countLabel()), static_cast<QWidget*>(btn()), static_cast<QWidget*>(email_)}) {
    w->setParent(v);
    w->show();
  }
  connect(btn_, &QAbstractButton::clicked, this, &FeedbackViewController::btnClick);
  UIView::ztDIY_view_addWithAction(
      v,
      platform::bound(this, [this] {
        etText()->resignFirstResponder();
        email()->emailText()->resignFirstResponder();
      }),
      platform::TouchUpInside);
  viewDidLayoutSubviews();
}

void FeedbackViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  // A layout can be asked for before viewDidLoad has made and adopted all the controls; it then
  // does nothing, and viewDidLoad's closing call places them.
  if (!titleButton_ || !etText_ || !countLabel_ || !btn_ || !email_->parent()) return;
  const QWidget* v = view();
  layoutTitleButton(titleButton_, v);
  const int width = std::max(0, v->width() - 40);
  // QRect's bottom() and right() lie one pixel inside the edge, hence each + 1. With the title's
  // lower edge at 100 and a view 390 wide, the box spans y 130 to 330 and x 20 to 370, a counter
  // 100 wide starts at (270, 286), and the e-mail field at y 345.
  etText_->setGeometry(20, titleButton_->geometry().bottom() + 1 + 30, width, 200);
  const int countWidth = countLabel_->sizeHint().width();
  countLabel_->setGeometry(etText_->geometry().right() + 1 - countWidth, etText_->geometry().bottom() + 1 - 44,
                           countWidth, 44);
  countLabel_->raise();
  email_->setGeometry(20, etText_->geometry().bottom() + 1 + 15, width, 56);
  btn_->setGeometry(20, v->height() - 45 - 65, width, 65);
}

bool FeedbackViewController::shouldChangeTextIn(platform::TextView* tv, platform::TextRange range,
                                                const QString& replacement) {
  // Only a lone line break counts as Return. A pasted text with line breaks among other characters
  // goes on to the length check.
  if (replacement == QLatin1String("\n")) {
    tv->resignFirstResponder();
    return false;
  }
  // The limit applies to the text as it would become: at 1995 characters, replacing 10 with 15
  // gives 2000 and passes, while replacing them with 16 gives 2001 and the whole edit is refused.
  return platform::graphemeCount(platform::replacingCharacters(tv->text(), range, replacement)) <= kLimit;
}

void FeedbackViewController::textViewDidChange(platform::TextView* tv) {
  showCount(platform::graphemeCount(tv->text()));
  btn()->setEnabled(tv->hasText());
}

void FeedbackViewController::btnClick() {
  if (!etText()->hasText()) return;
  etText()->resignFirstResponder();
  // Read after the focus is given up, and tested again, so what gets logged is the text as that
  // step leaves it.
  const QString text = etText()->text();
  if (text.isEmpty()) return;
  UtilsLog::log(QStringLiteral("feedback"), QStringLiteral("send"),
                {{QStringLiteral("txt"), text}, {QStringLiteral("email"), email_->emailText()->text()}});
  if (auto* nav = navigationController()) nav->popViewController(true);
}
