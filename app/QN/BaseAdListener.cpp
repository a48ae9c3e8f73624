/*
 * Carries one ad load from request to close, failure or release. The subclasses create the ad
 * object and make this listener its delegate; the service's callbacks then run through the shared
 * handlers, which stamp times, update price and network, log a record and tell the manager's
 * listeners. start() sets the request time and id that the later records carry. The cache record
 * and the listener own each other, so every final path has to reset mAdCache, and callbacks that
 * may drop the last reference take keepAlive() first.
 */
#include "QN/BaseAdListener.h"

#include <atomic>

#include "QN/QNMediationMgr.h"
#include "QN/UtilsMediation.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"

namespace {

std::atomic<int> g_liveListeners{0};

qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }

// An ad object owned by its cache record. A view may have been placed in a screen by then,
// which owns it too: it goes through the event loop, never twice.
template <typename T>
std::shared_ptr<T> owned(T* object) {
  return std::shared_ptr<T>(object, [](T* o) {
    if (o->isWidgetType())
      o->deleteLater();
    else
      delete o;
  });
}

// Alias words of serving networks, tried in this order before the known names: a network
// reporting itself under one of these is the table entry beside it.
struct Alias {
  const char* word;
  quint8 entry;
};
constexpr Alias kAliases[] = {{"evergreen", 10}, {"lx", 11}, {"betula", 2}, {"alnus", 1}};

}  // namespace

BaseAdListener::BaseAdListener(QString key, MediationAd ad, QNMediationMgr* mgr)
    : mediationMgr(mgr ? mgr : &QNMediationMgr::shared()), mKey(std::move(key)), mediationAd(std::move(ad)) {
  ++g_liveListeners;
}

BaseAdListener::~BaseAdListener() { --g_liveListeners; }

int BaseAdListener::liveCount() { return g_liveListeners.load(); }

const MediationInfo& BaseAdListener::mediationInfo() {
  if (!mediationInfo_) mediationInfo_ = MediationInfo{mKey, adFormatFromText(mediationAd.format)};
  return *mediationInfo_;
}

// The listener must already be owned by a shared_ptr, or shared_from_this() throws. From here the
// record and the listener keep each other alive until mAdCache is reset.
void BaseAdListener::makeCache(std::shared_ptr<QObject> adObject) {
  auto cache = std::make_shared<MediationCache>();
  cache->mAdObject = std::move(adObject);
  cache->mKey = mKey;
  cache->mMediationAd = mediationAd;
  cache->mAdListener = shared_from_this();
  mAdCache = std::move(cache);
}

void BaseAdListener::updateRevenue(const platform::AdInfo& ad) {
  // Turns revenue for one impression into a price per thousand: 0.0025 becomes 2.5.
  mPrice = ad.revenue * 1000;
  const QString network = networkShortName(ad);
  // For this one network the sub id is built from the ad unit id and the network name, such as
  // "u1_name"; the others use the placement they report.
  if (network == mediationPlatformName(3))
    mSubId = mediationAd.id + QLatin1Char('_') + network;
  else
    mSubId = ad.networkPlacement;
  mSubPlatform = network;
  mPricePrecision = ad.revenuePrecision;
}

// Matches by substring on the lowercased name and the first hit wins: "Betula Ads" contains
// "betula" and gives the name of entry 2 before platformList() is searched. A name that matches
// nothing is returned in lower case.
QString BaseAdListener::networkShortName(const platform::AdInfo& ad) const {
  const QString name = ad.networkName.toLower();
  for (const Alias& alias : kAliases)
    if (name.contains(QLatin1String(alias.word))) return mediationPlatformName(alias.entry);
  for (const QString& known : platformList())
    if (name.contains(known)) return known;
  return name;
}

void BaseAdListener::start() {
  mRequestTime = nowMs();
  mRequestId = UtilsMediation::makeRequestId();
  mediationMgr->mRequestStatusMap[mKey] = true;
  // Comes after the request id is made, since the record carries it.
  logEvent(MediationEvent::request);
  // A QObject belongs to the thread that creates it, so the timer object is made on the main
  // thread. TIME_OUT of 10 gives a delay of 10000 ms.
  auto arm = [this] {
    timer = std::make_unique<QObject>();
    platform::Dispatch::after(timer.get(), qint64(TIME_OUT) * 1000, [this] { onTimeout(); });
  };
  if (platform::Dispatch::isMainThread())
    arm();
  else
    platform::Dispatch::main(this, arm);
}

// Reports the failure but leaves mAdCache and the manager's loading entry alone, so a load
// arriving later can still be cached. The call is virtual: a superseded rewarded listener releases
// itself through its override.
void BaseAdListener::onTimeout() {
  const auto keep = keepAlive();
  timer.reset();
  onLoadFailed(-1, QStringLiteral("time out"));
}

void BaseAdListener::onLoaded(const platform::AdInfo& ad) {
  const auto keep = keepAlive();
  timer.reset();
  mLoadedTime = nowMs();
  // Price, network and load time are set before the record is logged, because logEvent() reads
  // them.
  updateRevenue(ad);
  logEvent(MediationEvent::loaded);
  mediationMgr->mRequestStatusMap[mKey] = false;
  // The ad goes to the manager before the listeners are told. With no record, the key's entry is
  // removed so that no earlier ad stays under it.
  if (mAdCache)
    mediationMgr->storeCache(mKey, mAdCache);
  else
    mediationMgr->mCacheMap.remove(mKey);
  mediationMgr->mLoading.remove(this);
  // A load after a reported failure is kept without a word.
  if (mHasCallbackResult) return;
  const MediationInfo& info = mediationInfo();
  mediationMgr->notifyListeners([&](IQNMediationMgrListener* l) { l->onAdLoaded(info); });
}

// Does not release the ad: callers that have the service's own answer call releaseLoad()
// afterwards, while a time-out does not.
void BaseAdListener::onLoadFailed(int code, const QString& message) {
  const auto keep = keepAlive();
  timer.reset();
  // Limits the report to one per listener. If the time-out fires at 10 seconds and the service
  // fails at 12, the second call ends here.
  if (mHasCallbackResult) return;
  mHasCallbackResult = true;
  mediationMgr->forgetListener(mediationAd.id, this);
  mediationMgr->mRequestStatusMap[mKey] = false;
  logEvent(MediationEvent::load_failed, {{"code", code}, {"message", message}});
  const MediationInfo& info = mediationInfo();
  mediationMgr->notifyListeners([&](IQNMediationMgrListener* l) { l->onAdLoadFailed(info, code, message); });
}

// Breaks the ownership cycle and then leaves the loading set. Either step may drop the last
// reference, so the caller must hold keepAlive().
void BaseAdListener::releaseLoad() {
  mAdCache.reset();
  mediationMgr->mLoading.remove(this);
}

// The listeners are told while the ad record still exists; the record and the showing entry go
// last, with keep holding this object until the return.
void BaseAdListener::onShowFailed(int code, const QString& message) {
  const auto keep = keepAlive();
  mediationMgr->forgetListener(mediationAd.id, this);
  logEvent(MediationEvent::show_failed, {{"code", code}, {"message", message}});
  const MediationInfo& info = mediationInfo();
  mediationMgr->notifyListeners([&](IQNMediationMgrListener* l) { l->onAdShowFailed(info, code, message); });
  // Nothing can show this ad again.
  mAdCache.reset();
  mediationMgr->mShowing.remove(this);
}

void BaseAdListener::onImpression() {
  // Set before anything else because the durations of click, reward and close count from it.
  mImpressionTime = nowMs();
  logEvent(MediationEvent::impression);
  const MediationInfo& info = mediationInfo();
  mediationMgr->notifyListeners([&](IQNMediationMgrListener* l) { l->onAdImpression(info); });
}

void BaseAdListener::onClicked() {
  logEvent(MediationEvent::clicked);
  const MediationInfo& info = mediationInfo();
  mediationMgr->notifyListeners([&](IQNMediationMgrListener* l) { l->onAdClicked(info); });
}

void BaseAdListener::onRewarded() {
  logEvent(MediationEvent::rewarded);
  const MediationInfo& info = mediationInfo();
  mediationMgr->notifyListeners([&](IQNMediationMgrListener* l) { l->onAdRewarded(info); });
}

// Takes the revenue again so that the record carries the figure reported with the payment, not the
// one from the load. The manager's listeners are not told.
void BaseAdListener::onPaid(const platform::AdInfo& ad) {
  updateRevenue(ad);
  logEvent(MediationEvent::paid);
}

void BaseAdListener::onClosed() {
  const auto keep = keepAlive();
  logEvent(MediationEvent::close);
  const MediationInfo info = mediationInfo();
  mediationMgr->notifyListeners([&](IQNMediationMgrListener* l) { l->onAdClosed(info); });
  mediationMgr->forgetListener(mediationAd.id, this);
  // The closed ad's record owns this listener, so without this reset the two would keep each other
  // alive.
  mAdCache.reset();
  mediationMgr->mShowing.remove(this);
}

// Adds the common fields to the caller's extras, replacing any of the same name.
void BaseAdListener::logEvent(MediationEvent kind, QVariantMap extra) {
  switch (kind) {
    case MediationEvent::loaded:
    case MediationEvent::impression:
    case MediationEvent::clicked:
    case MediationEvent::paid:
    case MediationEvent::rewarded:
    case MediationEvent::close:
      extra.insert("price", mPrice);
      extra.insert("price_precision", mPricePrecision);
      break;
    default:
      break;
  }
  const qint64 now = nowMs();
  // Each duration runs from the preceding stage: requested at 1000, loaded at 3500 and shown at
  // 9500 gives 2500 for the load and 6000 for the impression. Without a default branch, the
  // compiler can warn when a new kind is not handled.
  switch (kind) {
    case MediationEvent::load_failed:
    case MediationEvent::loaded:
      extra.insert("duration", now - mRequestTime);
      break;
    case MediationEvent::show_failed:
    case MediationEvent::impression:
    case MediationEvent::paid:
      extra.insert("duration", now - mLoadedTime);
      break;
    case MediationEvent::clicked:
    case MediationEvent::rewarded:
    case MediationEvent::close:
      extra.insert("duration", now - mImpressionTime);
      break;
    case MediationEvent::request:
      break;
  }
  if (kind == MediationEvent::impression)
    extra.insert("show_scene", mediationMgr->mShowSceneMap.value(mKey, QStringLiteral("")));
  extra.insert("sub_platform", mSubPlatform);
  extra.insert("sub_id", mSubId);
  UtilsMediation::logAdEvent(kind, mKey, mediationInfo().foramt, 0, mediationAd.id, mRequestId, extra);
}

// ---- app-open and interstitial ----

void MaxAdListener::loadAppOpenAd() {
  auto ad = owned(new platform::AppOpenAd(mediationAd.id));
  ad->setDelegate(this);
  ad->setRevenueDelegate(this);
  // The record keeps the ad object alive once the local pointer goes at return. It and the
  // delegates are in place before the load is asked for.
  makeCache(ad);
  ad->loadAd();
}

void MaxAdListener::loadInterstitialAd() {
  auto ad = owned(new platform::InterstitialAd(mediationAd.id));
  makeCache(ad);
  ad->setDelegate(this);
  ad->setRevenueDelegate(this);
  ad->loadAd();
}

void MaxAdListener::didLoadAd(const platform::AdInfo& ad) { onLoaded(ad); }

void MaxAdListener::didFailToLoadAd(const QString&, const platform::AdError& error) {
  const auto keep = keepAlive();
  onLoadFailed(error.code, error.message);
  // Needed even when the time-out has already reported the failure, since onLoadFailed() then
  // returns early without freeing anything.
  releaseLoad();
}

void MaxAdListener::didDisplayAd(const platform::AdInfo&) { onImpression(); }
void MaxAdListener::didHideAd(const platform::AdInfo&) { onClosed(); }
void MaxAdListener::didClickAd(const platform::AdInfo&) { onClicked(); }
void MaxAdListener::didFailToDisplayAd(const platform::AdInfo&, const platform::AdError& error) {
  onShowFailed(error.code, error.message);
}
void MaxAdListener::didPayRevenue(const platform::AdInfo& ad) { onPaid(ad); }

// ---- rewarded ----

void RewardedAdListener::loadRewardedAd() {
  // The network keeps one rewarded object per ad unit; the cache only points at it.
  platform::RewardedAd* ad = platform::RewardedAd::shared(mediationAd.id);
  // An earlier load that has already reported its time-out is released now. One still waiting is
  // only marked, and releases itself when its own time-out reaches onLoadFailed().
  for (RewardedAdListener* earlier : mediationMgr->rewardedLoads(mediationAd.id)) {
    earlier->superseded_ = true;
    if (earlier->mHasCallbackResult) earlier->releaseLoad();
  }
  ad->setDelegate(this);
  ad->setRevenueDelegate(this);
  // The deleter does nothing because the shared object is not this record's to delete.
  makeCache(std::shared_ptr<QObject>(ad, [](QObject*) {}));
  ad->loadAd();
}

void RewardedAdListener::onLoadFailed(int code, const QString& message) {
  const auto keep = keepAlive();
  BaseAdListener::onLoadFailed(code, message);
  // A superseded listener will hear no later outcome, so nothing else would release it. Others
  // stay for a possible late load.
  if (superseded_) releaseLoad();
}

void RewardedAdListener::didLoadAd(const platform::AdInfo& ad) { onLoaded(ad); }

void RewardedAdListener::didFailToLoadAd(const QString&, const platform::AdError& error) {
  const auto keep = keepAlive();
  onLoadFailed(error.code, error.message);
  releaseLoad();
}

void RewardedAdListener::didDisplayAd(const platform::AdInfo&) { onImpression(); }
void RewardedAdListener::didHideAd(const platform::AdInfo&) { onClosed(); }
void RewardedAdListener::didClickAd(const platform::AdInfo&) { onClicked(); }
void RewardedAdListener::didFailToDisplayAd(const platform::AdInfo&, const platform::AdError& error) {
  onShowFailed(error.code, error.message);
}
// The reward's content is not passed on; listeners learn only which ad earned it.
void RewardedAdListener::didRewardUser(const platform::AdInfo&, const platform::Reward&) { onRewarded(); }
void RewardedAdListener::didPayRevenue(const platform::AdInfo& ad) { onPaid(ad); }

// ---- banner and rectangle ----

void BannerAdListener::loadView(platform::AdFormat format) {
  auto view = owned(new platform::AdView(mediationAd.id, format));
  // Only the rectangle gets its size here; a banner's geometry is left unset.
  if (format == platform::AdFormat::MRec) view->setGeometry(0, 0, 300, 250);
  view->setDelegate(this);
  view->setRevenueDelegate(this);
  view->loadAd();
  makeCache(view);
}

void BannerAdListener::loadBanner() { loadView(platform::AdFormat::Banner); }

void BannerAdListener::loadMrec() { loadView(platform::AdFormat::MRec); }

void BannerAdListener::onBannerLoaded(const platform::AdInfo& ad) {
  const auto keep = keepAlive();
  // bIsLoaded lets only the first load schedule the pause; a refresh still runs through onLoaded()
  // again.
  if (!bIsLoaded && mAdCache) {
    if (auto* view = qobject_cast<platform::AdView*>(mAdCache->mAdObject.get())) {
      // The view may be deleted during the one-second delay; the QPointer then reads null and the
      // pause is skipped.
      QPointer<platform::AdView> target(view);
      platform::Dispatch::after(this, 1000, [this, target] {
        if (target) pauseAutoRefresh(target);
      });
    }
  }
  bIsLoaded = true;
  onLoaded(ad);
}

void BannerAdListener::pauseAutoRefresh(platform::AdView* adView) {
  // Set first so that the parameter is already in place when the stop is requested.
  adView->setExtraParameter(QStringLiteral("allow_pause_auto_refresh_immediately"), QStringLiteral("true"));
  adView->stopAutoRefresh();
}

void BannerAdListener::onBannerLoadFailed(int code, const QString& message) {
  const auto keep = keepAlive();
  onLoadFailed(code, message);
  // The record is still here because onLoadFailed() keeps it. Detaching the view stops further
  // load callbacks; a time-out does not pass this way, so its view can still report a late load.
  if (mAdCache) {
    if (auto* view = qobject_cast<platform::AdView*>(mAdCache->mAdObject.get())) {
      view->stopAutoRefresh();
      view->setDelegate(nullptr);
    }
  }
}

void BannerAdListener::didLoadAd(const platform::AdInfo& ad) { onBannerLoaded(ad); }

void BannerAdListener::didFailToLoadAd(const QString&, const platform::AdError& error) {
  const auto keep = keepAlive();
  onBannerLoadFailed(error.code, error.message);
  releaseLoad();
}

void BannerAdListener::didHideAd(const platform::AdInfo&) { onClosed(); }
void BannerAdListener::didClickAd(const platform::AdInfo&) { onClicked(); }
void BannerAdListener::didFailToDisplayAd(const platform::AdInfo&, const platform::AdError& error) {
  onShowFailed(error.code, error.message);
}
void BannerAdListener::didPayRevenue(const platform::AdInfo& ad) { onPaid(ad); }

// ---- native ----

void NativeAdListener::loadNativeAd() {
  auto loader = owned(new platform::NativeAdLoader(mediationAd.id));
  loader->setRevenueDelegate(this);
  loader->setNativeAdDelegate(this);
  // There is no cache record until an ad arrives, so this member is what keeps the loader alive
  // after the return.
  nativeAdLoader = loader;
  loader->loadAd();
}

void NativeAdListener::onNativeAdLoaded(QWidget*, const std::shared_ptr<platform::NativeAd>& ad) {
  const auto keep = keepAlive();
  // Must come before onLoaded(), which stores the record. mAdObject and mAd share the same ad, and
  // the record also holds its loader.
  makeCache(ad);
  mAdCache->mNativeAdLoader = nativeAdLoader;
  mAdCache->mAd = ad;
  onLoaded(ad->info());
}

void NativeAdListener::didLoadNativeAd(QWidget* nativeAdView, const std::shared_ptr<platform::NativeAd>& ad) {
  onNativeAdLoaded(nativeAdView, ad);
}

void NativeAdListener::didFailToLoadNativeAd(const QString&, const platform::AdError& error) {
  const auto keep = keepAlive();
  onLoadFailed(error.code, error.message);
  releaseLoad();
}

void NativeAdListener::didClickNativeAd(const platform::AdInfo&) { onClicked(); }
void NativeAdListener::didPayRevenue(const platform::AdInfo& ad) { onPaid(ad); }
