#pragma once
// Shared pieces of the advertising tests: a placement of the configuration, a listener that
// writes down what it hears, and a fixture with a started simulated network on virtual time.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AdNetwork.h"
#include "support/ConfigTestSupport.h"

inline QVariantMap placement(const QString& key, const QString& format, const QString& unit,
                             const QStringList& requestScenes = {"application"},
                             const QStringList& showScenes = {"main"}) {
  // As the JSON reader gives them: lists of variants.
  auto list = [](const QStringList& l) { return QVariant(QVariantList(l.begin(), l.end())); };
  QVariantMap p{{"key", key},
                {"show_scene", list(showScenes)},
                {"mediation", QVariantMap{{"mediation_ad", QVariantMap{{"format", format}, {"id", unit}}}}}};
  if (!requestScenes.isEmpty()) p.insert("request_scene", list(requestScenes));
  return p;
}

struct RecordingListener : IQNMediationMgrListener {
  QStringList calls;
  void onInitComplete() override { calls << "init"; }
  void onAdLoaded(const MediationInfo& i) override { calls << "loaded:" + i.key; }
  void onAdLoadFailed(const MediationInfo& i, int code, const QString& message) override {
    calls << QStringLiteral("load_failed:%1:%2:%3").arg(i.key).arg(code).arg(message);
  }
  void onAdShowFailed(const MediationInfo& i, int code, const QString& message) override {
    calls << QStringLiteral("show_failed:%1:%2:%3").arg(i.key).arg(code).arg(message);
  }
  void onAdImpression(const MediationInfo& i) override { calls << "impression:" + i.key; }
  void onAdClicked(const MediationInfo& i) override { calls << "clicked:" + i.key; }
  void onAdRewarded(const MediationInfo& i) override { calls << "rewarded:" + i.key; }
  void onAdClosed(const MediationInfo& i) override { calls << "closed:" + i.key; }
};

// A manager of its own with a listener, and the shared simulated network started, every
// load filling after 300 ms. Time is virtual: nothing happens until the test advances it.
class MediationFixture {
 public:
  MediationFixture() {
    platform::AdNetwork::shared().resetForTesting();
    platform::Bundle::main().setInfoValueForTesting("MediationSdkKey", "sdk-key");
    startNetwork();
    mgr.addListener(&heard);
  }
  ~MediationFixture() {
    mgr.removeListener(&heard);
    platform::AdNetwork::shared().closeShowingAd();
  }
  void startNetwork() {
    platform::AdNetwork::shared().initialize({"sdk-key", {}}, nullptr, {});
    time.scheduler.advance(0);
  }

  platform::ScopedVirtualTime time;
  EventLogRecorder events;
  QNMediationMgr mgr;
  RecordingListener heard;
};
