// Building the job-creation body from two 12-megapixel photos (scaling to the screen, JPEG
// at quality 0.8, Base64, the JSON record, the envelope), measured against a floor taken in
// the same run: one smooth scaling of each photo to the size the job sends and one JPEG
// encoding of it, the two photos side by side as the job prepares them, plus one Base64 and
// one AES pass over the body. Goal: within 1.3x of the floor.
//
// Then whole job creations against the local service with a 1 ms timer on the main thread:
// the largest gap between its ticks is the main thread's longest busy stretch while a job
// is being created. Goal: under one frame (16 ms).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>


#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "API/API.h"
#include "Core/DebugLog.h"
#include "Core/UtilsHttp.h"
#include "Core/UtilsLog.h"
#include "envelope/Base64.h"
#include "envelope/Envelope.h"
#include "envelope/UtilsEncrypt.h"
#include "support/CameraPhoto.h"
#include "support/FloorRatio.h"
#include "support/MainThreadProbe.h"
#include "support/TemporaryHome.h"
#include "support/TestKeys.h"
#include "localservice/LocalService.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

namespace {

const QImage& mother() {
  static const QImage image = cameraPhoto(1);
  return image;
}
const QImage& father() {
  static const QImage image = cameraPhoto(2);
  return image;
}

template <class F>
void timed(benchmark::State& state, const char* name, F&& work) {
  floorratio::timed(state, name, 0, work);
}

API::TaskCreatePreparation prepareBabyJob() {
  return API::prepareTaskCreate(API::TaskCreateType::aiBaby, mother(), std::nullopt, father(),
                                API::TaskCreateGender::boy, std::nullopt);
}

void BM_Floor(benchmark::State& state) {
  // The sizes the job sends; the photos are scaled to them in the timed work, as the job
  // must.
  const QSize motherSize = API::scaledToScreen(mother()).size();
  const QSize fatherSize = API::scaledToScreen(father()).size();
  const QByteArray record = prepareBabyJob().record;
  const QByteArray key("Ab3(x)!@#$%^&*Zz");
  // Each photo on a thread of its own, side by side, as the job prepares them.
  const auto scaledJpeg = [](const QImage& photo, QSize size) {
    return std::async(std::launch::async, [&photo, size] {
      return API::jpegData(photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 0.8);
    });
  };
  timed(state, "floor", [&] {
    auto motherJpeg = scaledJpeg(mother(), motherSize);
    auto fatherJpeg = scaledJpeg(father(), fatherSize);
    const QByteArray a = motherJpeg.get();
    const QByteArray b = fatherJpeg.get();
    const QByteArray text = Base64::encode(record);
    const QByteArray cipher = UtilsEncrypt::aesEncryptBytes(record, key);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::DoNotOptimize(text.data());
    benchmark::DoNotOptimize(cipher.data());
  });
  state.counters["body_KiB"] = double(record.size()) / 1024.0;
}

void BM_JobBody(benchmark::State& state) {
  timed(state, "job body", [&] {
    const API::TaskCreatePreparation prepared = prepareBabyJob();
    const QByteArray body = sealEnvelopeUtf8(prepared.record, UtilsEncrypt::serverPublicKey());
    benchmark::DoNotOptimize(body.data());
  });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JobBody)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs whole creations with a 1 ms repeating timer on the main thread; returns the largest
// gap between ticks (or between the call and the first tick, or the last tick and the
// completion) over all runs, and the longest the taskCreate call itself held the thread.
struct MainThreadReport {
  double longestGapMs = 0;
  double longestCallMs = 0;
  int completed = 0;
  int runs = 0;
};

MainThreadReport measureMainThread(int runs) {
  localservice::Options options;
  options.serverPrivateKeyPem = TestKeys::server().privatePem;
  options.appPublicKeyPem = TestKeys::app().publicPem;
  localservice::LocalService service(options);
  MainThreadReport report;
  if (!service.start()) return report;
  qputenv("PELLORA_SERVICE_URL", service.baseUrl().toUtf8());
  report.runs = runs;
  for (int i = 0; i < runs; ++i) {
    bool done = false;
    MainThreadProbe probe;
    API::taskCreate(API::TaskCreateType::aiBaby, mother(), std::nullopt, father(), API::TaskCreateGender::boy,
                    std::nullopt, nullptr, [&](const API::TaskCreateResult& result) {
                      done = true;
                      if (result.isSuccess()) ++report.completed;
                    });
    report.longestCallMs = std::max(report.longestCallMs, probe.elapsedMs());
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    probe.stop();
    report.longestGapMs = std::max(report.longestGapMs, probe.longestGapMs());
  }
  qunsetenv("PELLORA_SERVICE_URL");
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  // Like the tests: temporary folders, no real keychain, no console noise from the job.
  TemporaryHome home;
  platform::InMemoryKeychain keychain;
  platform::Keychain::setSharedForTesting(&keychain);
  QGuiApplication app(argc, argv);
  UtilsLogic::registerServiceAddresses();
  platform::UserDefaults::resetStandardForTesting(home.filePath("defaults.json"));
  setDebugSinkForTesting([](const QString&) {});
  UtilsLog::setSinkForTesting([](const QString&, const QString&, const QVariantMap&) {});
  UtilsEncrypt::setServerPublicKey(TestKeys::server().publicPem);
  UtilsEncrypt::setAppPrivateKey(TestKeys::app().privatePem);
  mother();
  father();

  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  floorratio::printRatio("job body from two 12 MP photos", "job body", "floor", 1.3);
  const MainThreadReport report = measureMainThread(8);
  std::printf("main thread during %d creations (%d succeeded): longest busy stretch %.2f ms "
              "(largest gap of a 1 ms timer; goal under 16 ms: %s), taskCreate call itself at most %.3f ms\n",
              report.runs, report.completed, report.longestGapMs, report.longestGapMs < 16.0 ? "met" : "NOT met",
              report.longestCallMs);
  return 0;
}
