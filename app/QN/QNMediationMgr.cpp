/*
 * Loads, keeps and shows advertisements by placement key. setConfig() fills the placements and
 * initSdk() starts the network; requestAd() then creates a listener for the placement's ad unit
 * and holds it in mLoading and mListenerMap. A finished load is kept in mCacheMap through
 * storeCache(), and showAd() takes it out again, moving full-screen ads to mShowing. A cache
 * record and its listener own each other through shared pointers, so a record that is dropped must
 * go through releaseCache() or neither is freed. No map is locked, so all calls must come from one
 * thread.
 */
#include "QN/QNMediationMgr.h"

#include "Core/DeviceIdentity.h"
#include "Core/UtilsLog.h"
#include "QN/UtilsMediation.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AdNetwork.h"

namespace {
qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }
QNMediationMgr* sharedOverride = nullptr;
}  // namespace

QNMediationMgr& QNMediationMgr::shared() {
  // Looked up on every call, so a manager set for testing takes effect at once, and the real one
  // is not created while it is in place.
  if (sharedOverride) return *sharedOverride;
  // Never destroyed: its ad views must not outlive the application object.
  static auto* mgr = new QNMediationMgr;
  return *mgr;
}

void QNMediationMgr::setSharedForTesting(QNMediationMgr* mgr) { sharedOverride = mgr; }

QNMediationMgr::QNMediationMgr() = default;

QNMediationMgr::~QNMediationMgr() {
  // Records and listeners hold each other: break every pair, so nothing outlives the
  // manager whose maps it would touch.
  for (const auto& l : std::as_const(mLoading)) l->mAdCache.reset();
  for (const auto& l : std::as_const(mListenerMap)) l->mAdCache.reset();
  // A newer request on the same ad unit replaces the entry in mListenerMap, so an older listener
  // may be reachable only through its cached or showing record.
  for (const auto& c : std::as_const(mCacheMap)) releaseCache(c);
  for (const auto& c : std::as_const(mShowing)) releaseCache(c);
}

bool QNMediationMgr::isSdkInitialized() const { return platform::AdNetwork::shared().isInitialized(); }

// A configuration without a "mediation" list leaves the placements as they were. A malformed entry
// is skipped alone, and when a key occurs twice the later entry wins.
void QNMediationMgr::setConfig(const QVariantMap& config) {
  const QVariant list = config.value(QStringLiteral("mediation"));
  if (config.isEmpty() || list.metaType().id() != QMetaType::QVariantList) return;
  for (const QVariant& entry : list.toList()) {
    if (entry.metaType().id() != QMetaType::QVariantMap) continue;
    MediationItem item = MediationItem::fromJson(entry.toMap());
    mConfigMap.insert(item.key, item);
  }
}

void QNMediationMgr::initSdk() {
  platform::AdNetwork& network = platform::AdNetwork::shared();
  if (network.isInitialized()) return;
  mInitStartTime = nowMs();
  network.setSocialAdvertiserTrackingEnabled(true);
  network.setSocialDataProcessingOptions({});
  // Whatever the consent form answered: the form governs the service's own settings.
  network.setHasUserConsent(true);
  network.setIsAgeRestrictedUser(false);
  network.setDoNotSell(false);
  const QVariant sdkKey = platform::Bundle::main().infoValue(QStringLiteral("MediationSdkKey"));
  // Without a text key nothing is initialised and the listeners are not called.
  if (sdkKey.metaType().id() != QMetaType::QString) return;
  const platform::AdNetwork::InitConfiguration configuration{sdkKey.toString(),
                                                             platform::AdNetwork::kMediationProvider};
  network.setUserIdentifier(deviceId());
  network.initialize(configuration, this, [this] {
    // The callback does not by itself mean success, so the state is asked again. A failure is only
    // logged; listeners waiting for onInitComplete() hear nothing.
    if (platform::AdNetwork::shared().isInitialized()) {
      UtilsLog::log("mediation", "init",
                    {{"platform", mediationPlatformName(0)}, {"duration", nowMs() - mInitStartTime}});
      notifyListeners([](IQNMediationMgrListener* l) { l->onInitComplete(); });
    } else {
      UtilsLog::log("mediation", "init fail", {});
    }
  });
}

// Readiness is asked of the ad object itself, after a cast to the class its format calls for. A
// null object or one of another class fails the cast and counts as not ready.
bool QNMediationMgr::isAdReady(const QString& key) const {
  auto it = mCacheMap.constFind(key);
  if (it == mCacheMap.constEnd() || !*it) return false;
  const MediationCache& cache = **it;
  QObject* object = cache.mAdObject.get();
  switch (adFormatFromText(cache.mMediationAd.format)) {
    case AD_FORMAT::SPLASH:
      if (auto* ad = qobject_cast<platform::AppOpenAd*>(object)) return ad->isReady();
      return false;
    case AD_FORMAT::INTERSTITIAL:
      if (auto* ad = qobject_cast<platform::InterstitialAd*>(object)) return ad->isReady();
      return false;
    case AD_FORMAT::REWARDED_VIDEO:
      if (auto* ad = qobject_cast<platform::RewardedAd*>(object)) return ad->isReady();
      return false;
    case AD_FORMAT::BANNER:
    // For these formats a cache entry is enough; the ad object is not consulted.
    case AD_FORMAT::NATIVE:
      return true;
    case AD_FORMAT::UNKNOWN:
      return false;
  }
  return false;
}

// The checks run in order and the first that fails is the reason logged. The placement must be
// found before its scenes are read, because `it` is not valid otherwise.
bool QNMediationMgr::requestAd(const QString& key, const QString& requestScene) {
  auto refuse = [&](const QString& message) {
    UtilsMediation::logRequestTrigger(key, false, message);
    return false;
  };
  if (!isSdkInitialized()) return refuse(QStringLiteral("sdk not init"));
  auto it = mConfigMap.constFind(key);
  if (it == mConfigMap.constEnd()) return refuse(QStringLiteral("dont support key:") + key);
  if (!it->request_scene.contains(requestScene))
    return refuse(QStringLiteral("dont support request scene:") + requestScene);
  // value() gives false for a key that has no entry, so a first request passes.
  if (mRequestStatusMap.value(key)) return refuse(QStringLiteral("is loading"));
  if (isAdReady(key)) return refuse(QStringLiteral("is loaded"));
  // A copy, so the load does not depend on an entry that a later setConfig() may replace.
  const MediationAd unit = it->mediation.mediation_ad;
  const AD_FORMAT format = adFormatFromText(unit.format);
  if (format == AD_FORMAT::UNKNOWN) return refuse(QStringLiteral("unknown format:") + adFormatCaseName(format));

  std::shared_ptr<BaseAdListener> listener;
  switch (format) {
    case AD_FORMAT::SPLASH: {
      auto l = std::make_shared<MaxAdListener>(key, unit, this);
      l->loadAppOpenAd();
      listener = l;
      break;
    }
    case AD_FORMAT::INTERSTITIAL: {
      auto l = std::make_shared<MaxAdListener>(key, unit, this);
      l->loadInterstitialAd();
      listener = l;
      break;
    }
    case AD_FORMAT::REWARDED_VIDEO: {
      auto l = std::make_shared<RewardedAdListener>(key, unit, this);
      l->loadRewardedAd();
      listener = l;
      break;
    }
    case AD_FORMAT::BANNER: {
      auto l = std::make_shared<BannerAdListener>(key, unit, this);
      // Only the exact text "banner" selects the banner size; any other value, an empty one
      // included, loads the MREC size.
      if (unit.banner_size == QLatin1String("banner"))
        l->loadBanner();
      else
        l->loadMrec();
      listener = l;
      break;
    }
    case AD_FORMAT::NATIVE: {
      auto l = std::make_shared<NativeAdListener>(key, unit, this);
      l->loadNativeAd();
      listener = l;
      break;
    }
    case AD_FORMAT::UNKNOWN:
      return false;
  }
  // mListenerMap keeps one listener per ad unit, so a second placement on the same unit replaces
  // the first there. mLoading is keyed by the listener itself and keeps both alive. Both are
  // filled before start(), so a callback made during it would find the listener registered.
  mListenerMap.insert(unit.id, listener);
  mLoading.insert(listener.get(), listener);
  listener->start();
  return true;
}

bool QNMediationMgr::showAd(const QString& key, const QString& showScene) {
  if (!isAdReady(key)) {
    UtilsMediation::logShowTrigger(key, false, QStringLiteral("no cache"));
    return false;
  }
  // A refused scene returns before the cache is touched, so the ad stays available for another
  // scene.
  auto it = mConfigMap.constFind(key);
  if (it == mConfigMap.constEnd() || !it->show_scene.contains(showScene)) {
    UtilsMediation::logShowTrigger(key, false, QStringLiteral("dont support scene ") + showScene);
    return false;
  }
  mShowSceneMap.insert(key, showScene);
  // Taking the record out keeps the same ad from being shown twice and lets a new request for the
  // key pass the "is loaded" check. The local pointer keeps the record alive meanwhile.
  const std::shared_ptr<MediationCache> cache = mCacheMap.take(key);
  switch (adFormatFromText(cache->mMediationAd.format)) {
    case AD_FORMAT::SPLASH:
    case AD_FORMAT::INTERSTITIAL:
    case AD_FORMAT::REWARDED_VIDEO:
      // The record has left the cache, so mShowing becomes its holder, and it does so before the
      // ad is asked to show.
      if (cache->mAdListener) mShowing.insert(cache->mAdListener.get(), cache);
      // The cast result is not tested because isAdReady() returned true for these formats only
      // after matching the object's class.
      qobject_cast<platform::FullScreenAd*>(cache->mAdObject.get())->showAd();
      UtilsMediation::logShowTrigger(key, true, QString());
      return true;
    default:
      // A banner or native ad is not shown from here; taken out, nothing reaches it again.
      UtilsMediation::logShowTrigger(key, false, QString());
      releaseCache(cache);
      return false;
  }
}

void QNMediationMgr::storeCache(const QString& key, const std::shared_ptr<MediationCache>& cache) {
  // Held here so the old record survives being overwritten and can still be released. Storing the
  // same record again must not release it, or its listener would lose the ad.
  const std::shared_ptr<MediationCache> previous = mCacheMap.value(key);
  mCacheMap.insert(key, cache);
  if (previous && previous != cache) releaseCache(previous);
}

void QNMediationMgr::forgetListener(const QString& adUnitId, const BaseAdListener* listener) {
  auto it = mListenerMap.find(adUnitId);
  // If listener A and then B were requested on one ad unit, the map holds B, and a call for A
  // leaves it there.
  if (it != mListenerMap.end() && it->get() == listener) mListenerMap.erase(it);
}

void QNMediationMgr::releaseCache(const std::shared_ptr<MediationCache>& cache) {
  if (!cache) return;
  // Only the listener's side of the pair is cut, and only if it still points at this record; a
  // listener that has moved on to another record keeps that one.
  if (const std::shared_ptr<BaseAdListener>& l = cache->mAdListener; l && l->mAdCache == cache) l->mAdCache.reset();
}

// Searches mLoading because mListenerMap knows just the latest listener of a unit. The pointers
// are not owned and hold only as long as the loads do.
QList<RewardedAdListener*> QNMediationMgr::rewardedLoads(const QString& adUnitId) const {
  QList<RewardedAdListener*> out;
  for (const auto& l : mLoading)
    if (auto* r = dynamic_cast<RewardedAdListener*>(l.get()); r && r->mediationAd.id == adUnitId) out << r;
  return out;
}

// One scene text is tested against both request_scene and show_scene, so the placement must list
// it in both to load and to show. Results are ignored: with an ad already cached the requests are
// refused, and showAd() uses that ad.
void UtilsAd::showInter(const QString& showScene) {
  QNMediationMgr& mgr = QNMediationMgr::shared();
  mgr.requestAd(AdKey::inter, showScene);
  mgr.requestAd(AdKey::inter, showScene);
  mgr.showAd(AdKey::inter, showScene);
}
