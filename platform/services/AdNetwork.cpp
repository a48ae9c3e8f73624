/*
 * Simulates an ad mediation network whose answers come from a script. A load on an ad object goes
 * through beginLoad, which picks the outcome, then infoFor, which describes the served ad, and
 * ends in a deferred report to that object's delegates. Showing goes through present, which admits
 * one full-screen ad at a time: showing_ holds it and showingView_ its cover until hideShowing
 * clears both. Loads can fill only once initialize has finished successfully, and a full-screen ad
 * needs a fresh fill before each show.
 */
#include "platform/services/AdNetwork.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/ui/KeepOnTop.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

std::atomic<int> g_liveAdObjects{0};

// Never destroyed: ad objects held by process-wide managers go during exit, in any order.
QList<FullScreenAd*>& fullScreenAds() {
  static auto* ads = new QList<FullScreenAd*>;
  return *ads;
}

// Reports always come later, on the main queue, and only while `context` lives.
void later(qint64 ms, const QObject* context, std::function<void()> fn) {
  // A zero or negative delay still goes through the queue, so a caller's own code finishes before
  // its report arrives.
  if (ms <= 0)
    Dispatch::main(context, std::move(fn));
  else
    Dispatch::after(context, ms, std::move(fn));
}

QString formatName(AdFormat f) {
  switch (f) {
    case AdFormat::AppOpen: return QStringLiteral("app open");
    case AdFormat::Interstitial: return QStringLiteral("interstitial");
    case AdFormat::Rewarded: return QStringLiteral("rewarded");
    case AdFormat::Banner: return QStringLiteral("banner");
    case AdFormat::MRec: return QStringLiteral("medium rectangle");
    case AdFormat::Native: return QStringLiteral("native");
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
  // warn when a new format is not handled above.
  return {};
}

// The full-screen advertisement: covers the whole window above every screen (also one
// presented later, though not what the platform presents over the top screen, such as the
// consent form), takes every tap and key, and closes only through its close button.
class FullScreenAdView : public QWidget {
 public:
  // The view becomes a child of `host` and shows itself at once. Neither callback deletes it here;
  // AdNetwork::hideShowing takes it down.
  FullScreenAdView(QWidget* host, const AdInfo& info, std::function<void()> onClose, std::function<void()> onClick)
      : QWidget(host), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("fullScreenAdView"));
    setAttribute(Qt::WA_StyledBackground, true);
    // It paints every pixel of the screen: what it covers is not painted, and a clip under it
    // is out of sight.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 48);
    auto* caption = new QLabel(QStringLiteral("Advertisement"), this);
    auto* detail = new QLabel(info.networkName + QStringLiteral(" · ") + formatName(info.format), this);
    for (QLabel* l : {caption, detail}) {
      l->setTextFormat(Qt::PlainText);
      l->setAlignment(Qt::AlignCenter);
      // The labels cover part of the ad, so they let the mouse through and a tap on the text
      // counts as a tap on the ad.
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    caption->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: bold;"));
    detail->setStyleSheet(QStringLiteral("color: rgba(255,255,255,170); font-size: 14px;"));
    layout->addStretch();
    layout->addWidget(caption);
    layout->addWidget(detail);
    layout->addStretch();
    // The button stays out of the layout, since resizeEvent places it. It must exist before
    // setGeometry and show below, because the resize event they cause uses close_.
    close_ = new QPushButton(QStringLiteral("✕"), this);
    close_->setObjectName(QStringLiteral("adCloseButton"));
    close_->setAccessibleName(QStringLiteral("Close advertisement"));
    close_->setFixedSize(36, 36);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(0,0,0,120); border: 1px solid rgba(255,255,255,150);"
        " border-radius: 18px; font-size: 16px; }"));
    QObject::connect(close_, &QPushButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    // Watching the host lets eventFilter keep the cover the size of the window when the window is
    // resized.
    host->installEventFilter(this);
    setGeometry(host->rect());
    show();
    close_->raise();
    keepOnTop(this, TopLayer::FullScreenCover);
    setFocus();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
  }
  // Keeps the button 16 pixels from the right edge: in a 400 pixel wide window, x is 400 - 36 - 16
  // = 348.
  void resizeEvent(QResizeEvent*) override { close_->move(width() - close_->width() - 16, 56); }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onClick_) onClick_();
  }
  // The empty handlers here and below accept their events. The base class versions would ignore
  // them, and Qt would then pass them on to the window beneath the ad.
  void mousePressEvent(QMouseEvent*) override {}
  void wheelEvent(QWheelEvent*) override {}
  void keyPressEvent(QKeyEvent*) override {}
  // Tab moves between the ad and its close button, never to the screens beneath.
  bool focusNextPrevChild(bool) override {
    // There are only two stops, so forward and backward moves are the same toggle. Returning true
    // tells Qt that the focus change is done, which stops it from looking further up the parents.
    if (close_->hasFocus())
      setFocus();
    else
      close_->setFocus();
    return true;
  }
  void keyReleaseEvent(QKeyEvent*) override {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x2B, 0x2D, 0x42));
    g.setColorAt(1, QColor(0x8D, 0x99, 0xAE));
    p.fillRect(rect(), g);
  }

 private:
  std::function<void()> onClick_;
  QPushButton* close_;
};

}  // namespace

LiveAdObject::LiveAdObject() { ++g_liveAdObjects; }
LiveAdObject::~LiveAdObject() { --g_liveAdObjects; }

// ---- ad objects ----

FullScreenAd::FullScreenAd(QString adUnitId, AdFormat format) : adUnitId_(std::move(adUnitId)), format_(format) {
  // Registration lets expire and resetForTesting reach every full-screen ad that is alive,
  // including ones their owners never showed.
  fullScreenAds().append(this);
}

// An ad destroyed while on screen takes its cover down with it, and no hide report follows. The
// comparison still works here because a QPointer is cleared only later, in the QObject destructor.
FullScreenAd::~FullScreenAd() {
  fullScreenAds().removeOne(this);
  AdNetwork& network = AdNetwork::shared();
  if (network.showing_ == this) network.hideShowing();
}

void FullScreenAd::loadAd() { AdNetwork::shared().startLoad(this); }

void FullScreenAd::showAd() { AdNetwork::shared().present(this); }

RewardedAd* RewardedAd::shared(const QString& adUnitId) {
  // One per ad unit for the life of the process, as the network keeps them.
  static auto* ads = new QHash<QString, RewardedAd*>;
  // operator[] inserts a null pointer for an unknown unit, and the reference lets the next line
  // fill that same slot.
  RewardedAd*& ad = (*ads)[adUnitId];
  if (!ad) ad = new RewardedAd(adUnitId);
  return ad;
}

AdView::AdView(QString adUnitId, AdFormat format, QWidget* parent)
    : QWidget(parent), adUnitId_(std::move(adUnitId)), format_(format) {
  // Inside the constructor this call resolves to AdView::sizeHint, which reads format_; the
  // initialiser list has already set it.
  resize(sizeHint());
}

AdView::~AdView() = default;

QSize AdView::sizeHint() const { return format_ == AdFormat::MRec ? QSize(300, 250) : QSize(320, 50); }

void AdView::loadAd() { AdNetwork::shared().startLoad(this, false); }

void AdView::setExtraParameter(const QString& key, const QString& value) {
  extra_.insert(key, value);
  // The three-argument arg replaces all markers in one pass, so a "%2" inside a key or value is
  // not expanded again.
  AdNetwork::shared().record(QStringLiteral("extra:%1:%2=%3").arg(adUnitId_, key, value));
}

void AdView::startAutoRefresh() {
  autoRefresh_ = true;
  // Before the first fill nothing is scheduled here, because the report of a load does it. The
  // refreshTimer_ check keeps repeated calls from stacking refreshes.
  if (loaded_ && !refreshTimer_) AdNetwork::shared().scheduleRefresh(this);
}

void AdView::stopAutoRefresh() {
  AdNetwork::shared().record(QStringLiteral("stopAutoRefresh:") + adUnitId_);
  autoRefresh_ = false;
  // Without this parameter a refresh already due still loads once more; the chain then ends
  // because scheduleRefresh sees autoRefresh_ false. With it, deleting the token cancels the due
  // refresh, and deleting a null one does nothing.
  if (extra_.value(QStringLiteral("allow_pause_auto_refresh_immediately")) == QLatin1String("true"))
    delete refreshTimer_.data();
}

void AdView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x2B, 0x2D, 0x42));
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, loaded_ ? QStringLiteral("Ad · ") + info_.networkName : QString());
}

void NativeAdLoader::loadAd() { AdNetwork::shared().startLoad(this); }

// ---- the network ----

AdNetwork::LoadOutcome AdNetwork::LoadOutcome::fill(qint64 delayMs, QString networkName, QString networkPlacement,
                                                     double revenue, QString precision) {
  LoadOutcome o;
  o.kind = Kind::Fill;
  o.delayMs = delayMs;
  o.networkName = std::move(networkName);
  o.networkPlacement = std::move(networkPlacement);
  o.revenue = revenue;
  o.revenuePrecision = std::move(precision);
  return o;
}

AdNetwork::LoadOutcome AdNetwork::LoadOutcome::fail(qint64 delayMs, int code, QString message) {
  LoadOutcome o;
  o.kind = Kind::Fail;
  o.delayMs = delayMs;
  o.code = code;
  o.message = std::move(message);
  return o;
}

AdNetwork::LoadOutcome AdNetwork::LoadOutcome::silent() {
  LoadOutcome o;
  o.kind = Kind::Silent;
  return o;
}

AdNetwork::AdNetwork() = default;

qint64 AdNetwork::closeAfterFromEnvironment() {
  bool ok = false;
  const qint64 ms = qEnvironmentVariable("PELLORA_AD_CLOSE_AFTER_MS").toLongLong(&ok);
  // "1500" gives 1500 and "0" gives 0, while an unset variable, "abc" or "-5" gives -1, which
  // turns automatic closing off.
  return ok && ms >= 0 ? ms : -1;
}

AdNetwork& AdNetwork::shared() {
  // Never destroyed, for the same reason as the list of ads.
  static auto* network = new AdNetwork;
  return *network;
}

const QStringList& AdNetwork::servedNetworkNames() {
  // The network's own exchange, networks it knows under other names, one it knows by
  // name, and one it has never heard of.
  static const QStringList names{QStringLiteral("MeridianAds"),   QStringLiteral("Evergreen Exchange"),
                                 QStringLiteral("LX Network"),    QStringLiteral("Betula Media"),
                                 QStringLiteral("Alnus Bidding"), QStringLiteral("Cedar"),
                                 QStringLiteral("Quokka Ads")};
  return names;
}

// Each setter stores the value for its getter and records the call; a true flag is recorded as 1,
// as in "setHasUserConsent:1".
void AdNetwork::setHasUserConsent(bool v) {
  hasUserConsent_ = v;
  record(QStringLiteral("setHasUserConsent:%1").arg(v));
}

void AdNetwork::setIsAgeRestrictedUser(bool v) {
  ageRestricted_ = v;
  record(QStringLiteral("setIsAgeRestrictedUser:%1").arg(v));
}

void AdNetwork::setDoNotSell(bool v) {
  doNotSell_ = v;
  record(QStringLiteral("setDoNotSell:%1").arg(v));
}

void AdNetwork::setSocialAdvertiserTrackingEnabled(bool v) {
  socialTracking_ = v;
  record(QStringLiteral("socialAdvertiserTracking:%1").arg(v));
}

void AdNetwork::setSocialDataProcessingOptions(const QStringList& options) {
  // Once set, even an empty list differs from the unset optional that a fresh network has.
  socialOptions_ = options;
  record(QStringLiteral("socialDataProcessingOptions:") + options.join(','));
}

void AdNetwork::setUserIdentifier(const QString& id) {
  userId_ = id;
  record(QStringLiteral("setUserIdentifier:") + id);
}

void AdNetwork::initialize(const InitConfiguration& configuration, const QObject* context,
                           std::function<void()> completion) {
  record(QStringLiteral("initialize:") + configuration.sdkKey);
  sdkKey_ = configuration.sdkKey;
  // Success is decided now, so changing the script during the delay does not alter this start.
  const bool ok = script_.initSucceeds && !configuration.sdkKey.isEmpty();
  // The network's own part of the start runs whoever asked; the report only while the
  // asker lives.
  const BoundContext asker(context);
  later(script_.initDelayMs, this, [this, ok, asker, completion = std::move(completion)] {
    // The flag is set first so that the completion can already start loads. The completion runs
    // after a failed start too, so callers must ask isInitialized. A failed start does not undo an
    // earlier successful one.
    if (ok) initialized_ = true;
    if (completion && !asker.isGone()) completion();
  });
}

void AdNetwork::queueLoad(const QString& adUnitId, const LoadOutcome& outcome) {
  loadQueues_[adUnitId].push_back(outcome);
}

void AdNetwork::queueShowFailure(const QString& adUnitId, const AdError& error) {
  showFailures_[adUnitId].push_back(error);
}

void AdNetwork::expire(const QString& adUnitId) {
  // Several objects can share one ad unit, so the whole list is walked. No delegate is told; the
  // owner finds out through isReady or a failed show.
  for (FullScreenAd* ad : fullScreenAds())
    if (ad->adUnitId_ == adUnitId) ad->ready_ = false;
}

// Takes the oldest queued outcome and removes it. With two queued outcomes, the first two loads
// get them in order and the third gets the default.
AdNetwork::LoadOutcome AdNetwork::nextOutcome(const QString& adUnitId) {
  auto it = loadQueues_.find(adUnitId);
  if (it != loadQueues_.end() && !it->empty()) {
    LoadOutcome o = it->front();
    it->pop_front();
    return o;
  }
  return script_.defaultLoad;
}

AdInfo AdNetwork::infoFor(const QString& adUnitId, AdFormat format, const LoadOutcome& outcome) {
  AdInfo info;
  info.adUnitIdentifier = adUnitId;
  info.format = format;
  info.networkName = outcome.networkName;
  if (info.networkName.isEmpty()) {
    const QStringList& names = servedNetworkNames();
    // The index wraps around the seven names: 0 gives "MeridianAds", 6 gives "Quokka Ads" and 7
    // gives "MeridianAds" again. An outcome with its own network name does not advance it.
    info.networkName = names.at(servedIndex_++ % names.size());
  }
  info.networkPlacement =
      outcome.networkPlacement.isEmpty() ? QStringLiteral("placement-") + adUnitId : outcome.networkPlacement;
  info.revenue = outcome.revenue;
  info.revenuePrecision = outcome.revenuePrecision;
  return info;
}

std::optional<AdNetwork::LoadOutcome> AdNetwork::beginLoad(const QString& adUnitId, const QString& what) {
  record(what + adUnitId);
  loadCounts_[adUnitId] += 1;
  LoadOutcome outcome = nextOutcome(adUnitId);
  // The outcome has already been taken, so a load before the start uses up a queued entry and
  // keeps only its delay. As this comes before the Silent check, such a load always reports a
  // failure.
  if (!initialized_) outcome = LoadOutcome::fail(outcome.delayMs, -1, QStringLiteral("SDK not initialized"));
  if (outcome.kind == LoadOutcome::Kind::Silent) return std::nullopt;
  return outcome;
}

void AdNetwork::startLoad(FullScreenAd* ad) {
  const std::optional<LoadOutcome> planned = beginLoad(ad->adUnitId_, QStringLiteral("load:"));
  if (!planned) return;
  const LoadOutcome outcome = *planned;
  const AdInfo info = infoFor(ad->adUnitId_, ad->format_, outcome);
  QPointer<FullScreenAd> target(ad);
  later(outcome.delayMs, ad, [target, outcome, info] {
    if (outcome.kind == LoadOutcome::Kind::Fill) {
      // State is stored before the delegate is told, so it can call showAd from inside didLoadAd.
      // `target` needs no check at this point because the report runs only while the ad lives.
      target->ready_ = true;
      target->info_ = info;
      if (AdDelegate* d = target->delegate_.get()) d->didLoadAd(info);
    } else if (AdDelegate* d = target->delegate_.get()) {
      d->didFailToLoadAd(target->adUnitId_, AdError{outcome.code, outcome.message});
    }
  });
}

void AdNetwork::startLoad(AdView* view, bool refresh) {
  const std::optional<LoadOutcome> planned =
      beginLoad(view->adUnitId_, refresh ? QStringLiteral("refresh:") : QStringLiteral("load:"));
  // A silent load never reports, so it does not schedule a refresh either.
  if (!planned) return;
  const LoadOutcome outcome = *planned;
  const AdInfo info = infoFor(view->adUnitId_, view->format_, outcome);
  QPointer<AdView> target(view);
  later(outcome.delayMs, view, [this, target, outcome, info] {
    if (outcome.kind == LoadOutcome::Kind::Fill) {
      target->loaded_ = true;
      target->info_ = info;
      target->update();
      if (AdViewDelegate* d = target->delegate_.get()) d->didLoadAd(info);
      // A view's impression is its load: it pays at once.
      if (!target) return;
      if (AdRevenueDelegate* r = target->revenueDelegate_.get()) r->didPayRevenue(info);
    } else if (AdViewDelegate* d = target->delegate_.get()) {
      d->didFailToLoadAd(target->adUnitId_, AdError{outcome.code, outcome.message});
    }
    // Whatever the outcome, the view tries again at its next refresh.
    if (target) scheduleRefresh(target);
  });
}

void AdNetwork::scheduleRefresh(AdView* view) {
  if (!view->autoRefresh_ || view->refreshTimer_) return;
  // The token is a child of the view and the context of the delayed call, so destroying either the
  // view or the token cancels the refresh.
  auto* token = new QObject(view);
  view->refreshTimer_ = token;
  Dispatch::after(token, script_.bannerRefreshMs, [this, token] {
    // The view must be read before the token goes. Deleting the token clears refreshTimer_;
    // otherwise scheduleRefresh would take a refresh as still pending after this load and the
    // chain would stop.
    auto* v = static_cast<AdView*>(token->parent());
    delete token;
    startLoad(v, true);
  });
}

void AdNetwork::startLoad(NativeAdLoader* loader) {
  const std::optional<LoadOutcome> planned = beginLoad(loader->adUnitId_, QStringLiteral("load:"));
  if (!planned) return;
  const LoadOutcome outcome = *planned;
  const AdInfo info = infoFor(loader->adUnitId_, AdFormat::Native, outcome);
  QPointer<NativeAdLoader> target(loader);
  later(outcome.delayMs, loader, [target, outcome, info] {
    if (outcome.kind == LoadOutcome::Kind::Fill) {
      // Only this shared pointer owns the ad, so it dies after the report unless the delegate
      // keeps a copy.
      auto ad = std::make_shared<NativeAd>(info);
      if (NativeAdDelegate* d = target->delegate_.get()) d->didLoadNativeAd(nullptr, ad);
      if (!target) return;
      if (AdRevenueDelegate* r = target->revenueDelegate_.get()) r->didPayRevenue(info);
    } else if (NativeAdDelegate* d = target->delegate_.get()) {
      d->didFailToLoadNativeAd(target->adUnitId_, AdError{outcome.code, outcome.message});
    }
  });
}

void AdNetwork::present(FullScreenAd* ad) {
  record(QStringLiteral("show:") + ad->adUnitId_);
  std::optional<AdError> failure;
  // The order of the checks matters: a scripted failure is used up only by a show that would
  // otherwise succeed. An ad refused because another is showing stays ready and can be shown
  // later, while a scripted failure makes a new load necessary.
  if (!ad->ready_) {
    failure = AdError{-24, QStringLiteral("Ad not ready")};
  } else if (showing_) {
    failure = AdError{-23, QStringLiteral("Another ad is already showing")};
  } else if (auto it = showFailures_.find(ad->adUnitId_); it != showFailures_.end() && !it->empty()) {
    failure = it->front();
    it->pop_front();
    ad->ready_ = false;
  }
  QPointer<FullScreenAd> target(ad);
  if (failure) {
    later(0, ad, [target, error = *failure] {
      if (AdDelegate* d = target->delegate_.get()) d->didFailToDisplayAd(target->info_, error);
    });
    return;
  }
  // One load pays for one show. The reward flag is reset because a RewardedAd object is reused for
  // many shows.
  ad->ready_ = false;
  ad->rewarded_ = false;
  showing_ = ad;
  Window* host = Window::keyWindow();
  if (!host && !Window::windows().isEmpty()) host = Window::windows().first();
  // Without any window the ad still counts as showing and sends its reports; there is just no
  // cover to see.
  if (host) {
    showingView_ = new FullScreenAdView(
        host, ad->info_, [this] { closeShowingAd(); }, [this] { clickShowingAd(); });
  }
  later(0, ad, [target] {
    // A copy, because the delegate may destroy the ad while it is still using the info.
    const AdInfo info = target->info_;
    if (AdDelegate* d = target->delegate_.get()) d->didDisplayAd(info);
    if (!target) return;
    if (AdRevenueDelegate* r = target->revenueDelegate_.get()) r->didPayRevenue(info);
  });
  if (script_.closeAfterMs >= 0)
    later(script_.closeAfterMs, ad, [this, target] {
      // By then the ad may have been closed already or another may be on screen, and that one must
      // stay.
      if (target && showing_ == target) closeShowingAd();
    });
}

// Clears the state and the cover without telling any delegate; closeShowingAd adds the reports.
void AdNetwork::hideShowing() {
  showing_ = nullptr;
  if (QWidget* v = showingView_) {
    showingView_ = nullptr;
    v->hide();
    // Deletion is deferred because this can run inside the click signal of the close button, which
    // is a child of the view.
    v->deleteLater();
  }
}

QString AdNetwork::showingAdUnit() const { return showing_ ? showing_->adUnitId_ : QString(); }

bool AdNetwork::closeShowingAd() {
  if (!showing_) return false;
  // Taken before hideShowing, which clears showing_. By the time didHideAd runs nothing is
  // showing, so the delegate can present the next ad from there.
  QPointer<FullScreenAd> target(showing_.data());
  record(QStringLiteral("close:") + target->adUnitId_);
  hideShowing();
  later(0, target, [target] {
    const AdInfo info = target->info_;
    // The reward comes before the hide report, and is skipped if rewardShowingAd has already given
    // it. The cast below relies on only RewardedAd being built with this format.
    if (target->format_ == AdFormat::Rewarded && !target->rewarded_) {
      target->rewarded_ = true;
      if (RewardedAdDelegate* r = static_cast<RewardedAd*>(target.data())->rewardedDelegate())
        r->didRewardUser(info, Reward{QStringLiteral("reward"), 1});
      if (!target) return;
    }
    if (AdDelegate* d = target->delegate_.get()) d->didHideAd(info);
  });
  return true;
}

bool AdNetwork::clickShowingAd() {
  if (!showing_) return false;
  QPointer<FullScreenAd> target(showing_.data());
  // A click leaves the ad on screen, so each tap is reported separately.
  later(0, target, [target] {
    if (AdDelegate* d = target->delegate_.get()) d->didClickAd(target->info_);
  });
  return true;
}

bool AdNetwork::rewardShowingAd() {
  if (!showing_ || showing_->format_ != AdFormat::Rewarded || showing_->rewarded_) return false;
  // Set now rather than in the deferred report, so a second call returns false and a close that
  // follows at once does not reward twice.
  showing_->rewarded_ = true;
  QPointer<FullScreenAd> target(showing_.data());
  later(0, target, [target] {
    if (RewardedAdDelegate* r = static_cast<RewardedAd*>(target.data())->rewardedDelegate())
      r->didRewardUser(target->info_, Reward{QStringLiteral("reward"), 1});
  });
  return true;
}

int AdNetwork::liveAdObjectCount() { return g_liveAdObjects.load(); }

void AdNetwork::resetForTesting() {
  hideShowing();
  // Building a new Script reads the environment variable again, so a whole-program closing delay
  // survives the reset.
  script_ = Script{};
  initialized_ = false;
  sdkKey_.clear();
  userId_.clear();
  hasUserConsent_ = ageRestricted_ = doNotSell_ = socialTracking_ = false;
  socialOptions_.reset();
  loadQueues_.clear();
  showFailures_.clear();
  loadCounts_.clear();
  servedIndex_ = 0;
  // The ad objects belong to their owners and stay alive, so they only lose their loaded state.
  for (FullScreenAd* ad : fullScreenAds()) ad->ready_ = false;
  clearCalls();
}

}  // namespace platform
