// Requests bound to the screen that asked: a screen popped while its replies are still on
// the way hears nothing, and nothing touches it once it is gone (the sanitizer build turns
// a late call into a failure of its own).
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include "API/API.h"
#include "API/ArtTaskResult.h"
#include "Core/UtilsHttp.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"

namespace {

using localservice::Operation;
using localservice::Reply;

QImage smallPhoto() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return image;
}

// Asks for a status query, a server post and a job, and counts the answers in its own
// fields (a call after it is gone writes freed memory) and in a count the test keeps.
class AskingScreen : public platform::ViewController {
  Q_OBJECT
 public:
  AskingScreen(QString serverUrl, int* answers) : serverUrl_(std::move(serverUrl)), answers_(answers) {}

  void ask() {
    API::postBean<ArtTaskResult>(API::task_info, {{"task_id", "t1"}}, false, this,
                                 [this](bool, std::optional<ArtTaskResult>, const QString&) { heard(); });
    UtilsHttp::post(serverUrl_, QStringLiteral("{}"), this, [this](const HttpResponse&) { heard(); });
    API::taskCreate(API::TaskCreateType::ageChanger, smallPhoto(), std::nullopt, std::nullopt, std::nullopt,
                    QStringLiteral("30"), this, [this](const API::TaskCreateResult&) { heard(); });
  }
  int heardCount = 0;

 private:
  void heard() {
    ++heardCount;
    ++*answers_;
  }
  QString serverUrl_;
  int* answers_;
};

class BoundRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
  }
  void TearDown() override { platform::UserDefaults::resetStandardForTesting(); }

  // Every answer of the three operations comes late enough for the screen to go first.
  void delayAnswers(int count, int ms) {
    for (int i = 0; i < count; ++i) {
      h_.service.scriptNext(Operation::TaskInfo, Reply::standard().delayed(ms));
      h_.service.scriptNext(Operation::LogUpload, Reply::standard().delayed(ms));
      h_.service.scriptNext(Operation::TaskCreate, Reply::standard().delayed(ms));
    }
  }
  bool serviceHasAllRequests(int perOperation) {
    return processEventsUntil(
        [&] {
          return h_.service.requests(Operation::TaskInfo).size() >= perOperation &&
                 h_.service.requests(Operation::LogUpload).size() >= perOperation &&
                 h_.service.requests(Operation::TaskCreate).size() >= perOperation;
        },
        20000);
  }

  QTemporaryDir dir_;
  ServiceHarness h_;
  ServiceRedirect redirect_{h_.service.baseUrl()};
};

TEST_F(BoundRequests, APoppedScreenHearsNothingFromRequestsInFlight) {
  platform::Window window;
  auto* nav = new platform::NavigationController(new platform::ViewController);
  window.setRootViewController(nav);
  window.makeKeyAndVisible();

  int poppedAnswers = 0;
  int liveAnswers = 0;
  QPointer<AskingScreen> popped = new AskingScreen(h_.url("/i1/x"), &poppedAnswers);
  nav->pushViewController(popped, false);
  delayAnswers(2, 300);
  popped->ask();
  ASSERT_TRUE(serviceHasAllRequests(1));

  nav->popViewController(false);
  drainEvents();
  ASSERT_TRUE(popped.isNull());

  // The same three for a screen that stays: once it has heard all of them, the popped
  // screen's answers (sent as early, as late) have come back too.
  auto* staying = new AskingScreen(h_.url("/i1/x"), &liveAnswers);
  nav->pushViewController(staying, false);
  staying->ask();
  ASSERT_TRUE(processEventsUntil([&] { return liveAnswers >= 3; }, 20000));
  processEventsUntil([] { return false; }, 200);
  EXPECT_EQ(poppedAnswers, 0);
  EXPECT_EQ(liveAnswers, 3);
  EXPECT_EQ(staying->heardCount, 3);
}

}  // namespace

#include "bound_requests_test.moc"
