#pragma once
// A simulated advertising mediation network, shaped like the mediation services the
// application is written against: a start with an SDK key, privacy settings, ad objects
// per ad unit (app-open and interstitial objects made per request, one rewarded object per
// ad unit, banner and rectangle ad views, a native ad loader), and delegates that are held
// weakly and told on the main queue, never inside the call that caused the report. What
// the network answers is scripted (tests) or defaulted (local runs: every load fills after
// about 300 ms, served by a rotating set of networks). Delays run on the shared scheduler.
// Main thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/services/CallRecorder.h"
#include "platform/ui/WeakDelegate.h"

namespace platform {

enum class AdFormat { AppOpen, Interstitial, Rewarded, Banner, MRec, Native };

// An error the network reports.
struct AdError {
  int code = 0;
  QString message;
};

// The description of a served advertisement that comes with the network's callbacks.
struct AdInfo {
  QString adUnitIdentifier;
  AdFormat format = AdFormat::Interstitial;
  QString networkName;       // the serving network, spelt as that network reports itself
  QString networkPlacement;  // the serving network's own placement identifier
  double revenue = 0;        // in dollars, for this impression
  QString revenuePrecision;  // "exact", "estimated", "publisher_defined" or "undefined"
};

struct Reward {
  QString label;
  int amount = 0;
};

class NativeAd;

// Delegates are held weakly: once one is destroyed, nothing is told.

// Full-screen ads and ad views.
class AdDelegate : public DelegateTarget {
 public:
  virtual void didLoadAd(const AdInfo& ad) = 0;
  virtual void didFailToLoadAd(const QString& adUnitIdentifier, const AdError& error) = 0;
  virtual void didDisplayAd(const AdInfo& ad) = 0;
  virtual void didHideAd(const AdInfo& ad) = 0;
  virtual void didClickAd(const AdInfo& ad) = 0;
  virtual void didFailToDisplayAd(const AdInfo& ad, const AdError& error) = 0;
};

class RewardedAdDelegate : public AdDelegate {
 public:
  virtual void didRewardUser(const AdInfo& ad, const Reward& reward) = 0;
};

class AdViewDelegate : public AdDelegate {
 public:
  virtual void didExpandAd(const AdInfo& ad) = 0;
  virtual void didCollapseAd(const AdInfo& ad) = 0;
};

class AdRevenueDelegate : public DelegateTarget {
 public:
  virtual void didPayRevenue(const AdInfo& ad) = 0;
};

class NativeAdDelegate : public DelegateTarget {
 public:
  // `nativeAdView` is the view the network rendered, when it rendered one (never here).
  virtual void didLoadNativeAd(QWidget* nativeAdView, const std::shared_ptr<NativeAd>& ad) = 0;
  virtual void didFailToLoadNativeAd(const QString& adUnitIdentifier, const AdError& error) = 0;
  virtual void didClickNativeAd(const AdInfo& ad) = 0;
};

// Every ad object counts itself while it lives, so tests can see that none is kept.
class LiveAdObject {
 public:
  LiveAdObject();
  ~LiveAdObject();
  LiveAdObject(const LiveAdObject&) = delete;
  LiveAdObject& operator=(const LiveAdObject&) = delete;
};

// An app-open, interstitial or rewarded advertisement: loaded, then shown over the window.
class FullScreenAd : public QObject, private LiveAdObject {
  Q_OBJECT
 public:
  ~FullScreenAd() override;
  const QString& adUnitIdentifier() const { return adUnitId_; }
  AdFormat format() const { return format_; }
  // Loaded and not yet shown or expired.
  bool isReady() const { return ready_; }
  void loadAd();
  void showAd();
  void setDelegate(AdDelegate* d) { delegate_ = d; }
  void setRevenueDelegate(AdRevenueDelegate* d) { revenueDelegate_ = d; }

 protected:
  FullScreenAd(QString adUnitId, AdFormat format);
  WeakDelegate<AdDelegate> delegate_;

 private:
  friend class AdNetwork;
  QString adUnitId_;
  AdFormat format_;
  bool ready_ = false;
  bool rewarded_ = false;  // the reward of the current show has been given
  AdInfo info_;
  WeakDelegate<AdRevenueDelegate> revenueDelegate_;
};

// A new object for each request.
class AppOpenAd : public FullScreenAd {
  Q_OBJECT
 public:
  explicit AppOpenAd(QString adUnitId) : FullScreenAd(std::move(adUnitId), AdFormat::AppOpen) {}
};

// A new object for each request.
class InterstitialAd : public FullScreenAd {
  Q_OBJECT
 public:
  explicit InterstitialAd(QString adUnitId) : FullScreenAd(std::move(adUnitId), AdFormat::Interstitial) {}
};

// One object per ad unit for the life of the process; each request sets its delegate, a
// rewarded-ad delegate.
class RewardedAd : public FullScreenAd {
  Q_OBJECT
 public:
  static RewardedAd* shared(const QString& adUnitId);
  void setDelegate(RewardedAdDelegate* d) {
    delegate_ = d;
    rewardedDelegate_ = d;
  }
  RewardedAdDelegate* rewardedDelegate() const { return rewardedDelegate_.get(); }

 private:
  explicit RewardedAd(QString adUnitId) : FullScreenAd(std::move(adUnitId), AdFormat::Rewarded) {}
  WeakDelegate<RewardedAdDelegate> rewardedDelegate_;
};

// A banner (320 x 50) or medium rectangle (300 x 250). After each load it refreshes
// itself until its automatic refresh is stopped.
class AdView : public QWidget, private LiveAdObject {
  Q_OBJECT
 public:
  AdView(QString adUnitId, AdFormat format, QWidget* parent = nullptr);
  ~AdView() override;
  const QString& adUnitIdentifier() const { return adUnitId_; }
  AdFormat format() const { return format_; }
  void setDelegate(AdViewDelegate* d) { delegate_ = d; }
  void setRevenueDelegate(AdRevenueDelegate* d) { revenueDelegate_ = d; }
  void loadAd();
  // "allow_pause_auto_refresh_immediately" = "true" makes a stop cancel the refresh that
  // is already due; otherwise that one still runs.
  void setExtraParameter(const QString& key, const QString& value);
  QString extraParameter(const QString& key) const { return extra_.value(key); }
  void startAutoRefresh();
  void stopAutoRefresh();
  bool isAutoRefreshing() const { return autoRefresh_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  friend class AdNetwork;
  QString adUnitId_;
  AdFormat format_;
  QHash<QString, QString> extra_;
  bool autoRefresh_ = true;
  bool loaded_ = false;
  QPointer<QObject> refreshTimer_;  // the refresh that is due; deleting it cancels it
  AdInfo info_;
  WeakDelegate<AdViewDelegate> delegate_;
  WeakDelegate<AdRevenueDelegate> revenueDelegate_;
};

// A loaded native advertisement.
class NativeAd : public QObject, private LiveAdObject {
  Q_OBJECT
 public:
  explicit NativeAd(AdInfo info) : info_(std::move(info)) {}
  const AdInfo& info() const { return info_; }

 private:
  AdInfo info_;
};

class NativeAdLoader : public QObject, private LiveAdObject {
  Q_OBJECT
 public:
  explicit NativeAdLoader(QString adUnitId) : adUnitId_(std::move(adUnitId)) {}
  const QString& adUnitIdentifier() const { return adUnitId_; }
  void setNativeAdDelegate(NativeAdDelegate* d) { delegate_ = d; }
  void setRevenueDelegate(AdRevenueDelegate* d) { revenueDelegate_ = d; }
  void loadAd();

 private:
  friend class AdNetwork;
  QString adUnitId_;
  WeakDelegate<NativeAdDelegate> delegate_;
  WeakDelegate<AdRevenueDelegate> revenueDelegate_;
};

class AdNetwork : public QObject, public CallRecorder {
  Q_OBJECT
 public:
  static AdNetwork& shared();

  // The provider name a start configuration names for this network's own mediation.
  static inline const QString kMediationProvider = QStringLiteral("meridian");
  struct InitConfiguration {
    QString sdkKey;
    QString mediationProvider;
  };

  // Privacy settings.
  void setHasUserConsent(bool v);
  void setIsAgeRestrictedUser(bool v);
  void setDoNotSell(bool v);
  bool hasUserConsent() const { return hasUserConsent_; }
  bool isAgeRestrictedUser() const { return ageRestricted_; }
  bool isDoNotSell() const { return doNotSell_; }
  // The settings of the social network's ad network, which this network serves.
  void setSocialAdvertiserTrackingEnabled(bool v);
  void setSocialDataProcessingOptions(const QStringList& options);
  bool socialAdvertiserTrackingEnabled() const { return socialTracking_; }
  std::optional<QStringList> socialDataProcessingOptions() const { return socialOptions_; }

  void setUserIdentifier(const QString& id);
  QString userIdentifier() const { return userId_; }

  // Starts the network. Every call completes on its own, later, on the main queue (dropped
  // once `context` is gone); the network counts as initialised before a successful start's
  // completion runs. A start without an SDK key fails.
  void initialize(const InitConfiguration& configuration, const QObject* context, std::function<void()> completion);
  bool isInitialized() const { return initialized_; }
  QString sdkKey() const { return sdkKey_; }

  // ---- scripting ----
  // What one load answers, and after how long.
  struct LoadOutcome {
    enum class Kind { Fill, Fail, Silent };
    Kind kind = Kind::Fill;
    qint64 delayMs = 300;
    // Fill: empty names take the next of the served networks in turn.
    QString networkName;
    QString networkPlacement;
    double revenue = 0.0012;
    QString revenuePrecision = QStringLiteral("estimated");
    // Fail.
    int code = 204;
    QString message = QStringLiteral("No Fill");

    static LoadOutcome fill(qint64 delayMs, QString networkName = {}, QString networkPlacement = {},
                            double revenue = 0.0012, QString precision = QStringLiteral("estimated"));
    static LoadOutcome fail(qint64 delayMs, int code = 204, QString message = QStringLiteral("No Fill"));
    static LoadOutcome silent();
  };
  struct Script {
    bool initSucceeds = true;
    qint64 initDelayMs = 0;
    LoadOutcome defaultLoad;         // for ad units with no queued outcome
    qint64 bannerRefreshMs = 30'000; // an ad view's refresh interval
    // A shown full-screen ad closes by itself this long after it is displayed, as if the
    // user closed it; never when negative. Set for whole-program runs by the environment
    // variable PELLORA_AD_CLOSE_AFTER_MS.
    qint64 closeAfterMs = closeAfterFromEnvironment();
  };
  static qint64 closeAfterFromEnvironment();
  Script& script() { return script_; }
  // The next loads of an ad unit answer these, in order; then the default.
  void queueLoad(const QString& adUnitId, const LoadOutcome& outcome);
  // The next show of an ad unit fails to display with this error.
  void queueShowFailure(const QString& adUnitId, const AdError& error);
  // Every loaded full-screen ad of the unit stops being ready, as a stale one does.
  void expire(const QString& adUnitId);
  // The names the default fill serves in turn.
  static const QStringList& servedNetworkNames();

  // ---- test hooks ----
  // The ad unit of the full-screen ad on screen, or the empty text.
  QString showingAdUnit() const;
  // As the user would: false when no ad is showing.
  bool closeShowingAd();
  bool clickShowingAd();
  // The rewarded ad on screen gives its reward now (otherwise it does at close).
  bool rewardShowingAd();
  static int liveAdObjectCount();
  int loadCount(const QString& adUnitId) const { return loadCounts_.value(adUnitId); }
  // Back to a fresh, unstarted network with the default script.
  void resetForTesting();

 private:
  friend class FullScreenAd;
  friend class AdView;
  friend class NativeAdLoader;
  AdNetwork();
  LoadOutcome nextOutcome(const QString& adUnitId);
  // Counts and records a load and takes what it will answer; nothing when it never answers.
  std::optional<LoadOutcome> beginLoad(const QString& adUnitId, const QString& what);
  AdInfo infoFor(const QString& adUnitId, AdFormat format, const LoadOutcome& outcome);
  void startLoad(FullScreenAd* ad);
  void startLoad(AdView* view, bool refresh);
  void startLoad(NativeAdLoader* loader);
  void scheduleRefresh(AdView* view);
  void present(FullScreenAd* ad);
  void hideShowing();

  Script script_;
  bool initialized_ = false;
  QString sdkKey_;
  QString userId_;
  bool hasUserConsent_ = false;
  bool ageRestricted_ = false;
  bool doNotSell_ = false;
  bool socialTracking_ = false;
  std::optional<QStringList> socialOptions_;
  QHash<QString, std::deque<LoadOutcome>> loadQueues_;
  QHash<QString, std::deque<AdError>> showFailures_;
  QHash<QString, int> loadCounts_;
  int servedIndex_ = 0;
  QPointer<FullScreenAd> showing_;
  QPointer<QWidget> showingView_;
};

}  // namespace platform
