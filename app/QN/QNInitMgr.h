#pragma once
// The initialisation sequencer: once the network is first available it starts the
// advertising mediation service and makes sure a remote configuration is at hand, waits
// for both, logs how long each step took, and then tells its listeners on the main queue.

#include <QList>
#include <QString>

#include "QN/IQNInitMgrListener.h"
#include "QN/IQNMediationMgrListener.h"
#include "QN/QNOberver.h"
#include "platform/foundation/NotificationCenter.h"

class QNConfigMgr;
class QNMediationMgr;

class QNInitMgr : public QNOberver<IQNInitMgrListener>, public IQNMediationMgrListener {
 public:
  enum class InitType { config, mediation };
  // The step's name in its log event.
  static QString rawValue(InitType type);

  static QNInitMgr& shared();
  // The shared configuration client and mediation manager unless a test gives others.
  explicit QNInitMgr(QNConfigMgr* config = nullptr, QNMediationMgr* mediation = nullptr);
  ~QNInitMgr() override;
  QNInitMgr(const QNInitMgr&) = delete;
  QNInitMgr& operator=(const QNInitMgr&) = delete;

  // Runs once: a second call while running or after completion does nothing.
  void startInit();
  // The configuration step: waits only when no configuration was cached.
  void requestConfig();
  // Marks one pending step done; late or repeated reports are ignored.
  void onInitComplete(InitType type);
  // Any configuration notification ends the configuration step, success or not.
  void onRequestConfigComplete(const platform::Notification& notification);

  // The mediation service has started (it may report from its own thread).
  void onInitComplete() override;
  void onAdLoaded(const MediationInfo&) override {}
  void onAdLoadFailed(const MediationInfo&, int, const QString&) override {}
  void onAdShowFailed(const MediationInfo&, int, const QString&) override {}
  void onAdImpression(const MediationInfo&) override {}
  void onAdClicked(const MediationInfo&) override {}
  void onAdRewarded(const MediationInfo&) override {}
  void onAdClosed(const MediationInfo&) override {}

  QList<InitType> mInitCompleteTypeList;  // the steps still pending
  bool mIsInitComplete = false;
  qint64 mInitStartTime = 0;  // ms since 1970
  bool mIsInitLoading = false;

 private:
  QNConfigMgr& config() const;
  QNMediationMgr& mediation() const;
  QNConfigMgr* config_;
  QNMediationMgr* mediation_;
  platform::NotificationCenter::ObserverId observer_ = 0;
};
