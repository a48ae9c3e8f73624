/*
 * Paints a translucent rounded box and keeps a frameless text field inside it, so the widget draws
 * the shape and the field only supplies text and cursor. The widget is also the field's delegate,
 * which is how Return comes back here to end editing.
 */
#include "Module/Setting/view/EmailView.h"

#include <QPainter>
#include <QPainterPath>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "platform/ui/TextEditing.h"

EmailView::EmailView(QWidget* parent) : QWidget(parent) {
  emailText_ = new platform::TextField(this);
  emailText_->setFrame(false);
  emailText_->setFont(Theme::font(Theme::kRegular, 16));
  QPalette p = emailText_->palette();
  // The field's own base must stay transparent, or it would cover the box painted beneath it.
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, Theme::textColor());
  p.setColor(QPalette::PlaceholderText, Theme::textColor(0.5));
  p.setColor(QPalette::Highlight, Theme::accentColor(0.4));
  emailText_->setPalette(p);
  emailText_->setAttribute(Qt::WA_MacShowFocusRect, false);
  emailText_->setPlaceholderText(localized(QStringLiteral("email")));
  emailText_->setDelegate(this);
}

bool EmailView::textFieldShouldReturn(platform::TextField*) { return platform::endEditing(this); }

void EmailView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 21, 21);
  p.fillPath(path, Theme::fillColor(0.1));
}

void EmailView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A box 300 by 50 leaves a field of 260 by 20.
  emailText_->setGeometry(rect().adjusted(20, 15, -20, -15));
}
