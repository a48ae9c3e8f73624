#include "QN/QNMediationMgr.h"

#include <QPointer>

#include "Core/DeviceIdentity.h"
#include "Core/UtilsLog.h"
#include "QN/UtilsMediation.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AdNetwork.h"

namespace {

QStringList stringList(const QVariant& v) {
  QStringList out;
  for (const QVariant& item : v.toList())
    if (item.metaType().id() == QMetaType::QString) out.append(item.toString());
  return out;
}

QString text(const QVariantMap& o, const char* key) {
  const QVariant v = o.value(QString::fromLatin1(key));
  return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }

constexpr qint64 kLoadTimeoutMs = 10'000;

}  // namespace

MediationItem MediationItem::fromJson(const QVariantMap& o) {
  MediationItem item;
  item.type = text(o, "type");
  item.show_scene = stringList(o.value("show_scene"));
  item.request_scene = stringList(o.value("request_scene"));
  item.key = text(o, "key");
  const QVariantMap ad = o.value("mediation").toMap().value("mediation_ad").toMap();
  MediationAd& unit = item.mediation.mediation_ad;
  unit.platform_type = text(ad, "platform_type");
  unit.price = ad.value("price").toDouble();
  unit.price_precision = text(ad, "price_precision");
  unit.format = text(ad, "format");
  unit.platform = text(ad, "platform");
  unit.id = text(ad, "id");
  unit.banner_size = text(ad, "banner_size");
  return item;
}

QString mediationPlatformName(quint8 index) {
  static const char* const kNames[] = {
      "max_mediation", "network1", "network2", "max_network", "network4", "network5", "network6",
      "network7",      "network8", "network9", "network10",   "network11", "network12", "network13",
      "unknown"};
  if (index < std::size(kNames)) return QString::fromLatin1(kNames[index]);
  return QString::fromLatin1(kNames[1]);
}

// One load of a placement: the ad object and the listener calls it drives.
struct QNMediationMgr::Load {
  QString key;
  MediationAd unit;
  AD_FORMAT format = AD_FORMAT::UNKNOWN;
  std::unique_ptr<platform::AdObject> ad;
};

QNMediationMgr& QNMediationMgr::shared() {
  static QNMediationMgr mgr;
  return mgr;
}

QNMediationMgr::~QNMediationMgr() = default;

bool QNMediationMgr::isSdkInitialized() const { return platform::AdNetwork::shared().isInitialized(); }

void QNMediationMgr::setConfig(const QVariantMap& config) {
  const QVariant list = config.value("mediation");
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
  network.setSocialAdNetworkSettings(true);
  network.setHasUserConsent(true);
  network.setIsAgeRestrictedUser(false);
  network.setDoNotSell(false);
  const QVariant sdkKey = platform::Bundle::main().infoValue("MediationSdkKey");
  if (sdkKey.metaType().id() != QMetaType::QString) return;
  network.setUserIdentifier(deviceId());
  network.initialize(sdkKey.toString(), [this] {
    if (platform::AdNetwork::shared().isInitialized()) {
      UtilsLog::log("mediation", "init",
                    {{"platform", mediationPlatformName(0)}, {"duration", nowMs() - mInitStartTime}});
      tellListeners([](IQNMediationMgrListener* l) { l->onInitComplete(); });
    } else {
      UtilsLog::log("mediation", "init fail", {});
    }
  });
}

bool QNMediationMgr::isAdReady(const QString& key) const {
  auto it = mCacheMap.constFind(key);
  if (it == mCacheMap.constEnd()) return false;
  const Load& load = **it;
  switch (adFormatFromText(load.unit.format)) {
    case AD_FORMAT::SPLASH:
    case AD_FORMAT::INTERSTITIAL:
    case AD_FORMAT::REWARDED_VIDEO:
      return load.ad && load.ad->isReady();
    case AD_FORMAT::BANNER:
    case AD_FORMAT::NATIVE:
      return true;
    case AD_FORMAT::UNKNOWN:
      return false;
  }
  return false;
}

MediationInfo QNMediationMgr::infoFor(const QString& key) const {
  MediationInfo info;
  info.key = key;
  info.foramt = adFormatFromText(mConfigMap.value(key).mediation.mediation_ad.format);
  return info;
}


bool QNMediationMgr::requestAd(const QString& key, const QString& requestScene) {
  auto refuse = [&](const QString& message) {
    UtilsMediation::logRequestTrigger(key, false, message);
    return false;
  };
  if (!isSdkInitialized()) return refuse("sdk not init");
  auto it = mConfigMap.constFind(key);
  if (it == mConfigMap.constEnd()) return refuse("dont support key:" + key);
  if (!it->request_scene.contains(requestScene)) return refuse("dont support request scene:" + requestScene);
  if (mRequestStatusMap.value(key)) return refuse("is loading");
  if (isAdReady(key)) return refuse("is loaded");
  const MediationAd unit = it->mediation.mediation_ad;
  const AD_FORMAT format = adFormatFromText(unit.format);
  if (format == AD_FORMAT::UNKNOWN) return refuse("unknown format:UNKNOWN");

  platform::AdKind kind = platform::AdKind::Interstitial;
  switch (format) {
    case AD_FORMAT::SPLASH: kind = platform::AdKind::AppOpen; break;
    case AD_FORMAT::INTERSTITIAL: kind = platform::AdKind::Interstitial; break;
    case AD_FORMAT::REWARDED_VIDEO: kind = platform::AdKind::Rewarded; break;
    case AD_FORMAT::BANNER:
      kind = unit.banner_size == QLatin1String("banner") ? platform::AdKind::Banner
                                                          : platform::AdKind::MediumRectangle;
      break;
    case AD_FORMAT::NATIVE: kind = platform::AdKind::Native; break;
    case AD_FORMAT::UNKNOWN: break;
  }

  auto load = std::make_shared<Load>();
  load->key = key;
  load->unit = unit;
  load->format = format;
  load->ad = std::make_unique<platform::AdObject>(unit.id, kind);
  std::weak_ptr<Load> weak = load;
  platform::AdObject* ad = load->ad.get();
  const MediationInfo info = infoFor(key);

  ad->onLoaded = [this, weak, key, info] {
    auto l = weak.lock();
    if (!l) return;
    mRequestStatusMap[key] = false;
    mCacheMap.insert(key, l);
    tellListeners([&](IQNMediationMgrListener* x) { x->onAdLoaded(info); });
  };
  ad->onLoadFailed = [this, key, info](int code, const QString& message) {
    mRequestStatusMap[key] = false;
    tellListeners([&](IQNMediationMgrListener* x) { x->onAdLoadFailed(info, code, message); });
  };
  ad->onDisplayed = [this, info] {
    tellListeners([&](IQNMediationMgrListener* x) { x->onAdImpression(info); });
  };
  ad->onDisplayFailed = [this, info](int code, const QString& message) {
    tellListeners([&](IQNMediationMgrListener* x) { x->onAdShowFailed(info, code, message); });
  };
  ad->onClicked = [this, info] {
    tellListeners([&](IQNMediationMgrListener* x) { x->onAdClicked(info); });
  };
  ad->onRewarded = [this, info] {
    tellListeners([&](IQNMediationMgrListener* x) { x->onAdRewarded(info); });
  };
  ad->onHidden = [this, info, weak] {
    auto keep = weak.lock();  // the closed ad is released once its listeners have heard
    mShowingMap.remove(info.key);
    tellListeners([&](IQNMediationMgrListener* x) { x->onAdClosed(info); });
  };

  ad->load();
  mListenerMap.insert(unit.id, load);
  mRequestStatusMap[key] = true;
  // The load gives up after ten seconds, even when its listener was replaced meanwhile;
  // a newer load of the same placement keeps its own deadline.
  const quint64 generation = ++mLoadGeneration[key];
  platform::Dispatch::after(
      kLoadTimeoutMs,
      [this, weak, key, generation] {
        if (mLoadGeneration.value(key) != generation || !mRequestStatusMap.value(key)) return;
        auto l = weak.lock();
        if (!l || !l->ad->isReady()) mRequestStatusMap[key] = false;
      },
      context());
  return true;
}

bool QNMediationMgr::showAd(const QString& key, const QString& showScene) {
  if (!isAdReady(key)) {
    UtilsMediation::logShowTrigger(key, false, "no cache");
    return false;
  }
  auto it = mConfigMap.constFind(key);
  if (it == mConfigMap.constEnd() || !it->show_scene.contains(showScene)) {
    UtilsMediation::logShowTrigger(key, false, "dont support scene " + showScene);
    return false;
  }
  mShowSceneMap.insert(key, showScene);
  std::shared_ptr<Load> load = mCacheMap.take(key);
  switch (load->format) {
    case AD_FORMAT::SPLASH:
    case AD_FORMAT::INTERSTITIAL:
    case AD_FORMAT::REWARDED_VIDEO:
      // The shown ad stays alive until it is closed.
      mShowingMap.insert(key, load);
      load->ad->show();
      UtilsMediation::logShowTrigger(key, true, "");
      return true;
    default:
      UtilsMediation::logShowTrigger(key, false, "");
      return false;
  }
}

void UtilsAd::showInter(const QString& showScene) {
  QNMediationMgr& mgr = QNMediationMgr::shared();
  mgr.requestAd("page_ad_inter", showScene);
  mgr.requestAd("page_ad_inter", showScene);
  mgr.showAd("page_ad_inter", showScene);
}
