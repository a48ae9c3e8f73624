#include "platform/services/AdNetwork.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/foundation/Dispatch.h"
#include "platform/ui/Window.h"

namespace platform {

AdObject::AdObject(QString adUnitId, AdKind kind) : adUnitId_(std::move(adUnitId)), kind_(kind) {}

AdObject::~AdObject() {
  if (view_) view_->deleteLater();
}

void AdObject::load() { AdNetwork::shared().startLoad(this); }

void AdObject::show() {
  const bool fullScreen =
      kind_ == AdKind::AppOpen || kind_ == AdKind::Interstitial || kind_ == AdKind::Rewarded;
  QPointer<AdObject> self(this);
  if (!fullScreen || !ready_ || showing_) {
    Dispatch::main(this, [self] {
      if (self && self->onDisplayFailed) self->onDisplayFailed(-23, QStringLiteral("ad not ready"));
    });
    return;
  }
  ready_ = false;
  showing_ = true;
  AdNetwork::shared().presentFullScreen(this);
}

void AdObject::simulateClose() {
  if (!showing_) return;
  showing_ = false;
  if (view_) {
    view_->hide();
    view_->deleteLater();
  }
  QPointer<AdObject> self(this);
  Dispatch::main(this, [self] {
    if (!self) return;
    if (self->kind_ == AdKind::Rewarded && self->onRewarded) self->onRewarded();
    if (self->onHidden) self->onHidden();
  });
}

void AdObject::simulateClick() {
  QPointer<AdObject> self(this);
  Dispatch::main(this, [self] {
    if (self && self->onClicked) self->onClicked();
  });
}

AdNetwork& AdNetwork::shared() {
  static AdNetwork n;
  return n;
}

void AdNetwork::initialize(const QString& sdkKey, std::function<void()> completion) {
  record("initialize:" + sdkKey);
  const bool ok = script_.initSucceeds && !sdkKey.isEmpty();
  auto done = [this, ok, completion = std::move(completion)] {
    if (ok) initialized_ = true;
    if (completion) completion();
  };
  if (script_.initDelayMs > 0)
    Dispatch::after(script_.initDelayMs, std::move(done), this);
  else
    Dispatch::main(this, std::move(done));
}

void AdNetwork::startLoad(AdObject* ad) {
  record("load:" + ad->adUnitId());
  loadCounts_[ad->adUnitId()] += 1;
  ad->loading_ = true;
  const bool fill = fills_.value(ad->adUnitId(), script_.fill) && initialized_;
  QPointer<AdObject> target(ad);
  Dispatch::after(script_.loadDelayMs, [target, fill] {
    if (!target) return;
    target->loading_ = false;
    if (fill) {
      target->ready_ = true;
      target->networkName_ = QStringLiteral("simulated");
      target->revenue_ = 0.0012;
      if (target->onLoaded) target->onLoaded();
    } else if (target->onLoadFailed) {
      target->onLoadFailed(204, QStringLiteral("No Fill"));
    }
  }, ad);
}

namespace {
// A plain full-screen advertisement: a gradient, a caption and a close button.
class AdView : public QWidget {
 public:
  explicit AdView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Advertisement"), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet("color: white; font-size: 22px; font-weight: bold;");
    layout->addStretch();
    layout->addWidget(caption);
    layout->addStretch();
    close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName("adCloseButton");
    close->setFixedSize(36, 36);
    close->move(12, 56);
    close->raise();
  }
  QPushButton* close;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor("#2B2D42"));
    g.setColorAt(1, QColor("#8D99AE"));
    p.fillRect(rect(), g);
  }
};
}  // namespace

void AdNetwork::presentFullScreen(AdObject* ad) {
  record("show:" + ad->adUnitId());
  lastShown_ = ad;
  QWidget* host = Window::keyWindow();
  if (host) {
    auto* view = new AdView(host);
    view->setGeometry(host->rect());
    view->show();
    view->raise();
    ad->view_ = view;
    QPointer<AdObject> target(ad);
    QObject::connect(view->close, &QPushButton::clicked, ad, [target] {
      if (target) target->simulateClose();
    });
  }
  QPointer<AdObject> target(ad);
  Dispatch::main(ad, [target] {
    if (!target) return;
    if (target->onDisplayed) target->onDisplayed();
    if (target->onRevenuePaid) target->onRevenuePaid(target->revenue_);
  });
}

void AdNetwork::resetForTesting() {
  script_ = Script{};
  initialized_ = false;
  userId_.clear();
  fills_.clear();
  loadCounts_.clear();
  lastShown_ = nullptr;
  clearCalls();
}

}  // namespace platform
