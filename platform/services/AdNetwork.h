#pragma once
// A simulated advertising mediation network. It starts, loads and shows advertisements
// as a real one would from the application's side: every report is asynchronous on the
// main queue, never inside the call that caused it. Fills, failures and delays are
// scripted (tests) or defaulted (local runs: everything fills after a short delay).

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/services/CallRecorder.h"

namespace platform {

enum class AdKind { AppOpen, Interstitial, Rewarded, Banner, MediumRectangle, Native };

// One advertisement object of the network: created for an ad unit, loaded, then shown.
class AdObject : public QObject {
  Q_OBJECT
 public:
  AdObject(QString adUnitId, AdKind kind);
  ~AdObject() override;

  const QString& adUnitId() const { return adUnitId_; }
  AdKind kind() const { return kind_; }
  bool isReady() const { return ready_; }
  QString networkName() const { return networkName_; }
  double revenue() const { return revenue_; }

  void load();
  // Full-screen kinds only: shows the ad over the key window until its close button is pressed.
  void show();

  std::function<void()> onLoaded;
  std::function<void(int code, const QString& message)> onLoadFailed;
  std::function<void()> onDisplayed;
  std::function<void(int code, const QString& message)> onDisplayFailed;
  std::function<void()> onClicked;
  std::function<void()> onHidden;
  std::function<void()> onRewarded;
  std::function<void(double revenue)> onRevenuePaid;

  // Tests: close the shown advertisement as the user would, or mark it stale.
  void simulateClose();
  void simulateClick();
  void setReadyForTesting(bool r) { ready_ = r; }

 private:
  friend class AdNetwork;
  QString adUnitId_;
  AdKind kind_;
  bool ready_ = false;
  bool loading_ = false;
  bool showing_ = false;
  QString networkName_;
  double revenue_ = 0;
  QPointer<QWidget> view_;
};

class AdNetwork : public QObject, public CallRecorder {
  Q_OBJECT
 public:
  static AdNetwork& shared();

  // Privacy settings.
  void setHasUserConsent(bool v) { record(QString("setHasUserConsent:%1").arg(v)); }
  void setIsAgeRestrictedUser(bool v) { record(QString("setIsAgeRestrictedUser:%1").arg(v)); }
  void setDoNotSell(bool v) { record(QString("setDoNotSell:%1").arg(v)); }
  // The social network's ad network: advertiser tracking, with no data-processing options.
  void setSocialAdNetworkSettings(bool trackingEnabled) {
    record(QString("socialAdNetworkTracking:%1").arg(trackingEnabled));
  }
  void setUserIdentifier(const QString& id) { userId_ = id; record("setUserIdentifier:" + id); }
  QString userIdentifier() const { return userId_; }

  // Starts the network; `completion` runs later on the main queue.
  void initialize(const QString& sdkKey, std::function<void()> completion);
  bool isInitialized() const { return initialized_; }

  // Scripting.
  struct Script {
    bool initSucceeds = true;
    qint64 initDelayMs = 0;
    qint64 loadDelayMs = 300;
    bool fill = true;
  };
  Script& script() { return script_; }
  // Per ad unit: whether the next loads fill (overrides script().fill).
  void setFill(const QString& adUnitId, bool fill) { fills_[adUnitId] = fill; }
  int loadCount(const QString& adUnitId) const { return loadCounts_.value(adUnitId); }
  AdObject* lastShown() const { return lastShown_; }
  void resetForTesting();

 private:
  friend class AdObject;
  void startLoad(AdObject* ad);
  void presentFullScreen(AdObject* ad);
  Script script_;
  bool initialized_ = false;
  QString userId_;
  QHash<QString, bool> fills_;
  QHash<QString, int> loadCounts_;
  QPointer<AdObject> lastShown_;
};

}  // namespace platform
