#include "Common/Extension/UIViewController+Background.h"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include "Common/View/Theme.h"
#include "platform/ui/ViewController.h"

namespace {

// The "bg_common" picture, drawn aspect-fill: scaled to cover the view, centred, clipped.
class BackgroundImageView : public QWidget {
 public:
  explicit BackgroundImageView(QWidget* parent) : QWidget(parent), renderer_(QStringLiteral(":/images/bg_common.svg")) {
    setObjectName(kBackgroundImageViewName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    if (!renderer_.isValid()) return;
    const QSizeF picture = renderer_.defaultSize();
    if (picture.isEmpty() || width() <= 0 || height() <= 0) return;
    const QSizeF filled = picture.scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(),
                        filled.height());
    QPainter p(this);
    p.setClipRect(rect());
    renderer_.render(&p, target);
  }

 private:
  QSvgRenderer renderer_;
};

}  // namespace

void setupBackgroundImage(platform::ViewController* vc) {
  if (!vc) return;
  QWidget* view = vc->view();
  Theme::setScreenBackground(view);
  if (view->findChild<QWidget*>(kBackgroundImageViewName, Qt::FindDirectChildrenOnly)) return;
  auto* image = new BackgroundImageView(view);
  image->lower();
  image->show();
}
