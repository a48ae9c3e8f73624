#pragma once
// The application's only door to the advertising mediation service: starts it, keeps the
// placements of the remote configuration, loads an advertisement for a placement at a
// request scene through a request listener, keeps the loaded one until a screen shows it
// at a show scene, and passes every advertising event to its listeners, synchronously and
// in list order. Main thread only.

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "QN/BaseAdListener.h"
#include "QN/IQNMediationMgrListener.h"
#include "QN/MediationItem.h"
#include "QN/MediationTypes.h"
#include "QN/QNOberver.h"

class QNMediationMgr : public QObject, public QNOberver<IQNMediationMgrListener> {
 public:
  static QNMediationMgr& shared();
  // Tests: `mgr` (not owned) stands in for the shared manager; nullptr puts it back.
  static void setSharedForTesting(QNMediationMgr* mgr);
  QNMediationMgr();
  ~QNMediationMgr() override;
  QNMediationMgr(const QNMediationMgr&) = delete;
  QNMediationMgr& operator=(const QNMediationMgr&) = delete;

  // Reads the "mediation" list of the configuration's "mediation" object into the
  // placements; later lists add and replace, never remove.
  virtual void setConfig(const QVariantMap& config);
  // Starts the service once; the listeners hear when it has started.
  virtual void initSdk();
  // Whether the loaded advertisement of the placement can be shown now.
  virtual bool isAdReady(const QString& key) const;
  // True when a load was started; otherwise refused with a trigger event.
  virtual bool requestAd(const QString& key, const QString& requestScene);
  // True when the advertisement was asked to show; otherwise refused with a trigger event.
  virtual bool showAd(const QString& key, const QString& showScene);

  bool isSdkInitialized() const;
  const QHash<QString, MediationItem>& configMap() const { return mConfigMap; }

  QHash<QString, MediationItem> mConfigMap;                         // placement key to placement
  QHash<QString, bool> mRequestStatusMap;                           // placement key to loading
  QHash<QString, std::shared_ptr<MediationCache>> mCacheMap;        // placement key to loaded ad
  QHash<QString, std::shared_ptr<BaseAdListener>> mListenerMap;     // ad unit to latest listener
  QHash<QString, QString> mShowSceneMap;                            // placement key to show scene
  qint64 mInitStartTime = 0;                                        // ms since 1970

 private:
  friend class BaseAdListener;
  // Caches a load under its key; a different record it replaces lets go of its ad.
  void storeCache(const QString& key, const std::shared_ptr<MediationCache>& cache);
  // Drops the ad unit's listener entry only while it is `listener`: a newer request on the
  // same ad unit (or one made from inside this listener's own callbacks) keeps its own.
  void forgetListener(const QString& adUnitId, const BaseAdListener* listener);
  // Breaks the record's hold on its listener, so both go once no map holds them.
  static void releaseCache(const std::shared_ptr<MediationCache>& cache);
  // The rewarded loads of an ad unit still waiting for their outcome.
  QList<RewardedAdListener*> rewardedLoads(const QString& adUnitId) const;
  friend class RewardedAdListener;

  // Loads from their request until the service reports their outcome.
  QHash<const BaseAdListener*, std::shared_ptr<BaseAdListener>> mLoading;
  // Shown full-screen advertisements until they close or fail to show.
  QHash<const BaseAdListener*, std::shared_ptr<MediationCache>> mShowing;
};

// The one interstitial call of the screens.
class UtilsAd {
 public:
  // Requests "page_ad_inter" at the scene twice, then shows it at the scene.
  static void showInter(const QString& showScene);
};
