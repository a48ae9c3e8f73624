#pragma once
// The request listener of one accepted load: the mediation service's delegate for that one
// ad object. It times the load out after TIME_OUT seconds, turns every moment of the ad
// (request, load, show, click, reward, revenue, close) into an ad event record, keeps the
// manager's loading flags, cache and listener map, and passes each moment on to the
// manager's listeners. The four subclasses only connect one ad kind's callbacks to it.
//
// Lifetime: the manager holds a load from its request until the service reports its
// outcome (also after a time-out, so a late load is still cached), then through its cache
// record, and once shown until it closes or fails to show. A failed load, a failed show, a
// replaced cache entry and a close let go of the listener and its ad object.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "QN/MediationItem.h"
#include "QN/MediationTypes.h"
#include "platform/services/AdNetwork.h"

class QNMediationMgr;

// One loaded (or loading) advertisement.
struct MediationCache {
  // The app-open, interstitial or rewarded ad object, the banner or rectangle ad view, or
  // the loaded native ad.
  std::shared_ptr<QObject> mAdObject;
  QString mKey;
  MediationAd mMediationAd;
  std::shared_ptr<class BaseAdListener> mAdListener;
  std::shared_ptr<platform::NativeAdLoader> mNativeAdLoader;  // native only
  std::shared_ptr<platform::NativeAd> mAd;                    // native only
};

class BaseAdListener : public QObject, public std::enable_shared_from_this<BaseAdListener> {
 public:
  static constexpr int TIME_OUT = 10;  // seconds

  // `mgr` is the manager whose maps it keeps; the shared one when none is given.
  BaseAdListener(QString key, MediationAd ad, QNMediationMgr* mgr = nullptr);
  ~BaseAdListener() override;

  QNMediationMgr* mediationMgr;
  QString mKey;
  MediationAd mediationAd;
  std::shared_ptr<MediationCache> mAdCache;
  qint64 mRequestTime = 0;
  qint64 mLoadedTime = 0;
  qint64 mImpressionTime = 0;
  QString mRequestId;
  double mPrice = 0;
  QString mSubId;
  QString mSubPlatform;
  QString mPricePrecision;
  bool mHasCallbackResult = false;
  std::unique_ptr<QObject> timer;  // the running time-out; dropping it cancels it

  // Computed on first use, then kept.
  const MediationInfo& mediationInfo();

  virtual void makeCache(std::shared_ptr<QObject> adObject);
  virtual void updateRevenue(const platform::AdInfo& ad);
  virtual QString networkShortName(const platform::AdInfo& ad) const;
  virtual void start();
  virtual void onLoaded(const platform::AdInfo& ad);
  virtual void onLoadFailed(int code, const QString& message);
  virtual void onShowFailed(int code, const QString& message);
  virtual void onImpression();
  virtual void onClosed();
  virtual void logEvent(MediationEvent kind, QVariantMap extra = {});
  void onClicked();
  void onRewarded();
  void onPaid(const platform::AdInfo& ad);
  void onTimeout();

  // Tests: listeners alive in this process.
  static int liveCount();

 protected:
  // The service reported this load failed: nothing more can come of it.
  void releaseLoad();
  // Held for the length of a callback that may let go of the listener.
  std::shared_ptr<BaseAdListener> keepAlive() { return weak_from_this().lock(); }

 private:
  std::optional<MediationInfo> mediationInfo_;
};

// App-open and interstitial advertisements.
class MaxAdListener : public BaseAdListener, public platform::AdDelegate, public platform::AdRevenueDelegate {
 public:
  using BaseAdListener::BaseAdListener;
  void loadAppOpenAd();
  void loadInterstitialAd();

  void didLoadAd(const platform::AdInfo& ad) override;
  void didFailToLoadAd(const QString& adUnitIdentifier, const platform::AdError& error) override;
  void didDisplayAd(const platform::AdInfo& ad) override;
  void didHideAd(const platform::AdInfo& ad) override;
  void didClickAd(const platform::AdInfo& ad) override;
  void didFailToDisplayAd(const platform::AdInfo& ad, const platform::AdError& error) override;
  void didPayRevenue(const platform::AdInfo& ad) override;
};

// The rewarded object of an ad unit tells only its latest delegate: an earlier listener of
// the same unit that is still waiting can no longer hear its load, and goes once it has
// reported its time-out.
class RewardedAdListener : public BaseAdListener,
                           public platform::RewardedAdDelegate,
                           public platform::AdRevenueDelegate {
 public:
  using BaseAdListener::BaseAdListener;
  void loadRewardedAd();
  void onLoadFailed(int code, const QString& message) override;

  void didLoadAd(const platform::AdInfo& ad) override;
  void didFailToLoadAd(const QString& adUnitIdentifier, const platform::AdError& error) override;
  void didDisplayAd(const platform::AdInfo& ad) override;
  void didHideAd(const platform::AdInfo& ad) override;
  void didClickAd(const platform::AdInfo& ad) override;
  void didFailToDisplayAd(const platform::AdInfo& ad, const platform::AdError& error) override;
  void didRewardUser(const platform::AdInfo& ad, const platform::Reward& reward) override;
  void didPayRevenue(const platform::AdInfo& ad) override;

 private:
  bool superseded_ = false;
};

// Banners and medium rectangles. The first load pauses the view's automatic refresh a
// second later; refreshes that land before that are reported as further loads.
class BannerAdListener : public BaseAdListener, public platform::AdViewDelegate, public platform::AdRevenueDelegate {
 public:
  using BaseAdListener::BaseAdListener;
  bool bIsLoaded = false;

  void loadBanner();
  void loadMrec();
  void onBannerLoaded(const platform::AdInfo& ad);
  void onBannerLoadFailed(int code, const QString& message);
  void pauseAutoRefresh(platform::AdView* adView);

  void didLoadAd(const platform::AdInfo& ad) override;
  void didFailToLoadAd(const QString& adUnitIdentifier, const platform::AdError& error) override;
  void didDisplayAd(const platform::AdInfo&) override {}
  void didHideAd(const platform::AdInfo& ad) override;
  void didClickAd(const platform::AdInfo& ad) override;
  void didFailToDisplayAd(const platform::AdInfo& ad, const platform::AdError& error) override;
  void didExpandAd(const platform::AdInfo&) override {}
  void didCollapseAd(const platform::AdInfo&) override {}
  void didPayRevenue(const platform::AdInfo& ad) override;

 private:
  void loadView(platform::AdFormat format);
};

class NativeAdListener : public BaseAdListener, public platform::NativeAdDelegate, public platform::AdRevenueDelegate {
 public:
  using BaseAdListener::BaseAdListener;
  std::shared_ptr<platform::NativeAdLoader> nativeAdLoader;

  void loadNativeAd();
  void onNativeAdLoaded(QWidget* nativeAdView, const std::shared_ptr<platform::NativeAd>& ad);

  void didLoadNativeAd(QWidget* nativeAdView, const std::shared_ptr<platform::NativeAd>& ad) override;
  void didFailToLoadNativeAd(const QString& adUnitIdentifier, const platform::AdError& error) override;
  void didClickNativeAd(const platform::AdInfo& ad) override;
  void didPayRevenue(const platform::AdInfo& ad) override;
};
