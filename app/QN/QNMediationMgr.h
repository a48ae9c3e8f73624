#pragma once
// The application's only door to the advertising mediation service: starts it, keeps the
// placements of the remote configuration, loads an advertisement for a placement at a
// request scene, shows a loaded one at a show scene, and passes every advertising event
// to its listeners.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "QN/IQNMediationMgrListener.h"
#include "QN/QNOberver.h"

namespace platform {
class AdObject;
}

// One ad unit of a placement.
struct MediationAd {
  QString platform_type;
  double price = 0;
  QString price_precision;
  QString format;
  QString platform;
  QString id;
  QString banner_size;
};

struct MediationBean {
  MediationAd mediation_ad;
};

// One placement of the configuration's "mediation" list.
struct MediationItem {
  QString type;
  QStringList show_scene;
  QStringList request_scene;
  QString key;
  MediationBean mediation;

  static MediationItem fromJson(const QVariantMap& o);
};

// Short name of an advertising platform by index ("unknown" past the table).
QString mediationPlatformName(quint8 index);

class QNMediationMgr : public QNOberver<IQNMediationMgrListener> {
 public:
  static QNMediationMgr& shared();
  QNMediationMgr() = default;
  virtual ~QNMediationMgr();

  virtual void setConfig(const QVariantMap& config);
  virtual void initSdk();
  virtual bool isAdReady(const QString& key) const;
  virtual bool requestAd(const QString& key, const QString& requestScene);
  virtual bool showAd(const QString& key, const QString& showScene);

  bool isSdkInitialized() const;
  const QHash<QString, MediationItem>& configMap() const { return mConfigMap; }

 private:
  struct Load;
  MediationInfo infoFor(const QString& key) const;
  // Calls `op` on every listener, in list order, on this thread; one removed meanwhile is skipped.
  template <typename Op>
  void tellListeners(Op op) {
    const QList<IQNMediationMgrListener*> copy = mListenerList;
    for (IQNMediationMgrListener* l : copy)
      if (mListenerList.contains(l)) op(l);
  }

  QHash<QString, MediationItem> mConfigMap;
  QHash<QString, bool> mRequestStatusMap;
  QHash<QString, std::shared_ptr<Load>> mCacheMap;
  QHash<QString, std::shared_ptr<Load>> mListenerMap;
  QHash<QString, QString> mShowSceneMap;
  QHash<QString, std::shared_ptr<Load>> mShowingMap;  // shown full-screen ads, until closed
  QHash<QString, quint64> mLoadGeneration;            // the latest accepted load per placement
  qint64 mInitStartTime = 0;
};

// The one interstitial call of the screens.
class UtilsAd {
 public:
  static void showInter(const QString& showScene);
};
