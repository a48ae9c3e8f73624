// The tool list against the in-process local service, on virtual time, with fake players
// and a demo loader the test answers by hand: how the service's tools fall into the two
// sections, what a row and a vote do and log, the stored answer and failures, and the
// cards' demos (late answers, reuse, votes, activation, missing demos).
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QtTest/QTest>

#include <memory>

#include "API/API.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Extension/RoundedView.h"
#include "Common/Utils/VideoCache.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/Setting/SettingViewController.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "Module/Vorlix/AIVorlixViewController.h"
#include "Module/Vorlix/View/AIVorlixFeatrueCell.h"
#include "Module/Vorlix/View/AIVorlixFeatrueComingSoonCell.h"
#include "Module/Vorlix/View/OutlineButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/VectorAnimationView.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/PhoneFixture.h"
#include "support/Pointer.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"

using localservice::Operation;
using localservice::Reply;
using platform::IndexPath;

namespace {

// The demo requests of the cards, answered when the test says.
struct DemoRequests {
  struct Request {
    QUrl url;
    QPointer<const QObject> context;
    VideoCache::Completion completion;
  };
  QList<Request> requests;

  DemoRequests() {
    VorlixCardCell::setDemoLoaderForTesting([this](const QUrl& url, const QObject* context, VideoCache::Completion c) {
      requests.append({url, context, std::move(c)});
    });
  }
  ~DemoRequests() { VorlixCardCell::setDemoLoaderForTesting({}); }

  // The cached file of `url`, as the video cache hands it out.
  static QUrl fileOf(const QUrl& url) { return QUrl::fromLocalFile(VideoCache::shared().localPath(url)); }
  // Answers the request at `index` with its file, as the cache would.
  void answer(int index) { deliver(index, fileOf(requests.at(index).url)); }
  // Answers it with no file: the download failed (a 404 demo).
  void fail(int index) { deliver(index, std::nullopt); }
  void deliver(int index, const std::optional<QUrl>& file) {
    Request r = requests.at(index);
    if (r.context) r.completion(file);
  }
  int indexOf(const QUrl& url) const {
    for (int i = int(requests.size()) - 1; i >= 0; --i)
      if (requests[i].url == url) return i;
    return -1;
  }
};

QJsonObject toolsReply(const QStringList& ids, const QString& base) {
  QJsonArray lists;
  for (const QString& id : ids)
    lists.append(QJsonObject{{"id", id}, {"name", "Tool " + id}, {"demo", base + "/videos/" + id + ".mp4"}});
  return QJsonObject{{"code", 1}, {"data", QJsonObject{{"lists", lists}}}};
}

QStringList idsOf(const QList<VorlixTool>& tools) {
  QStringList ids;
  for (const VorlixTool& t : tools) ids << t.id;
  return ids;
}

class ToolList : public PhoneFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    PhoneFixture::SetUp();
  }

  // The tool list as the root of a navigation stack in the window; its first request goes.
  AIVorlixViewController* open() {
    screen_ = new AIVorlixViewController;
    nav_ = new ZTNavgationViewController(screen_);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    screen_->view();
    drainEvents();
    return screen_;
  }

  int toolRequests() const { return int(h_.service.requests(Operation::VorlixTools).size()); }
  // Waits for the answer to the `n`-th request (a failure changes nothing to wait for).
  bool waitForAnswer(int n) {
    if (!processEventsUntil([&] { return toolRequests() >= n; }, 10000)) return false;
    // The answer crosses the network thread and the main queue after the service saw it.
    processEventsUntil([] { return false; }, 300);
    screen_->tableView()->layoutIfNeeded();
    return true;
  }
  bool waitForTools(const QStringList& supported, const QStringList& comingSoon) {
    const bool ok = processEventsUntil(
        [&] { return idsOf(screen_->surpportList) == supported && idsOf(screen_->disableList) == comingSoon; }, 10000);
    screen_->tableView()->layoutIfNeeded();
    return ok;
  }

  template <class Cell>
  Cell* cellAt(const IndexPath& ip) {
    screen_->tableView()->layoutIfNeeded();
    return dynamic_cast<Cell*>(screen_->tableView()->cellForItem(ip));
  }
  // A tap at the centre of `w`, through the window as a finger would.
  void tap(QWidget* w) {
    const QPoint at = w->mapTo(w->window(), w->rect().center());
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, at);
    drainEvents();
  }

  QList<RecordedEvent> toolEvents() { return events("aivorlix_tool_list", "click"); }

  // A pull on the list far enough to start a refresh, as a finger would.
  void pullToRefresh() {
    QWidget* table = screen_->tableView();
    const QPoint from = table->mapTo(table->window(), QPoint(200, 40));
    Pointer(table->window(), &time_.scheduler).drag(from, from + QPoint(0, 400), 10, 20);
    drainEvents();
  }

  QString base() const { return h_.service.baseUrl(); }
  void scriptTools(const QStringList& ids) {
    h_.service.scriptNext(Operation::VorlixTools, Reply::object(toolsReply(ids, base())));
  }

  ServiceHarness h_;
  ServiceRedirect redirect_{h_.service.baseUrl()};
  platform::ScopedFakeVideoPlayers players_;
  platform::ScopedFakeVectorAnimationPlayers animations_;
  DemoRequests demos_;
  AIVorlixViewController* screen_ = nullptr;
};

TEST_F(ToolList, SortsTheServiceToolsIntoTwoSectionsInTheirOrder) {
  scriptTools({"ai_age_changer", "ai_photo_dance", "baby_face_generator", "x"});
  open();
  ASSERT_TRUE(waitForTools({"ai_age_changer", "baby_face_generator"}, {"ai_photo_dance", "x"}));
  platform::CollectionView* table = screen_->tableView();
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfItemsInSection(0), 2);
  EXPECT_EQ(table->numberOfItemsInSection(1), 2);
  auto* age = cellAt<AIVorlixFeatrueCell>({0, 0});
  ASSERT_TRUE(age);
  EXPECT_EQ(age->titleLabel()->text(), "Tool ai_age_changer");
  auto* x = cellAt<AIVorlixFeatrueComingSoonCell>({1, 1});
  ASSERT_TRUE(x);
  EXPECT_EQ(x->titleLabel()->text(), "Tool x");
  // The cards are as high as their contents: the video and a margin above and below.
  EXPECT_EQ(table->layoutAttributesForItem({0, 0})->frame.height(), 182);
  EXPECT_EQ(table->layoutAttributesForItem({1, 0})->frame.height(), 182);
  // The answer is kept for the next launch.
  EXPECT_TRUE(API::cachedReply(API::vorlix_tools).contains("ai_photo_dance"));
  EXPECT_EQ(toolRequests(), 1);
}

TEST_F(ToolList, ARowOpensItsToolAndLogsItWithTheProfile) {
  platform::UserDefaults::standard().set("gender_index", 1);
  platform::UserDefaults::standard().set("userAge", "25-34");
  scriptTools({"ai_age_changer", "baby_face_generator", "ai_gender_swap"});
  open();
  ASSERT_TRUE(waitForTools({"ai_age_changer", "baby_face_generator"}, {"ai_gender_swap"}));

  struct Case {
    IndexPath row;
    const char* pushed;  // the class on top afterwards; null: nothing pushed
    const char* tool;    // the event's tool; null: no event
  };
  const Case cases[] = {
      {{0, 0}, "AIAgeChangerViewController", "ai_age_changer"},
      {{0, 1}, "BabyFaceViewController", "baby_face_generator"},
      {{1, 0}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.section * 10 + c.row.item);
    clearEvents();
    while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
    drainEvents();
    // A tap anywhere on the card selects the row, the "try now" hint included.
    QWidget* cell = screen_->tableView()->cellForItem(c.row);
    ASSERT_TRUE(cell);
    if (auto* supported = dynamic_cast<AIVorlixFeatrueCell*>(cell))
      tap(supported->tryNowButton());
    else
      tap(dynamic_cast<VorlixCardCell*>(cell)->titleLabel());
    if (c.pushed) {
      ASSERT_EQ(nav_->viewControllers().size(), 2);
      EXPECT_STREQ(nav_->viewControllers().last()->metaObject()->className(), c.pushed);
    } else {
      EXPECT_EQ(nav_->viewControllers().size(), 1);
    }
    const QList<RecordedEvent> events = toolEvents();
    if (!c.tool) {
      EXPECT_TRUE(events.isEmpty());
      continue;
    }
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].params, (QVariantMap{{"tool", c.tool}, {"age", "25-34"}, {"gender", "female"}}));
  }

  // A row of a tool without a kind does nothing, not even an event.
  while (nav_->viewControllers().size() > 1) nav_->popViewController(false);
  drainEvents();
  clearEvents();
  screen_->surpportList = {VorlixTool{"x", "X", base() + "/videos/x.mp4"}};
  screen_->openTool({0, 0});
  EXPECT_EQ(nav_->viewControllers().size(), 1);
  EXPECT_TRUE(toolEvents().isEmpty());
}

TEST_F(ToolList, ProfileParametersFollowTheStoredProfile) {
  struct Case {
    std::optional<int> genderIndex;
    const char* gender;
  };
  const Case cases[] = {{std::nullopt, ""}, {0, "male"},  {1, "female"}, {2, "nonBinary"},
                        {3, "perfer_not_to_say"}, {7, ""}, {-1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.genderIndex.value_or(-100));
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("profile.json"));
    if (c.genderIndex) platform::UserDefaults::standard().set("gender_index", *c.genderIndex);
    EXPECT_EQ(AIVorlixViewController::profileParameters(), (QVariantMap{{"age", ""}, {"gender", c.gender}}));
  }
  platform::UserDefaults::standard().set("userAge", "18-24");
  EXPECT_EQ(AIVorlixViewController::profileParameters().value("age"), "18-24");
}

TEST_F(ToolList, AVoteIsLoggedWithdrawnAndSurvivesARefresh) {
  scriptTools({"baby_face_generator", "ai_gender_swap", "ai_photo_dance"});
  open();
  ASSERT_TRUE(waitForTools({"baby_face_generator"}, {"ai_gender_swap", "ai_photo_dance"}));
  auto* card = cellAt<AIVorlixFeatrueComingSoonCell>({1, 0});
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->isSpeed);
  EXPECT_TRUE(card->progressView()->isHidden());
  EXPECT_FALSE(card->speedLabel()->isHidden());

  tap(card->speedUpButton());
  EXPECT_TRUE(card->isSpeed);
  EXPECT_FALSE(card->progressView()->isHidden());
  EXPECT_TRUE(card->speedLabel()->isHidden());
  EXPECT_EQ(screen_->speedFeatureSet, QSet<QString>{"ai_gender_swap"});
  // The animation plays once; the control is back once it has.
  EXPECT_FALSE(card->speedAnimationView()->isHidden());
  time_.scheduler.advance(5000);
  drainEvents();
  EXPECT_TRUE(card->speedAnimationView()->isHidden());

  // A refresh configures the cards again, from the votes.
  scriptTools({"baby_face_generator", "ai_gender_swap", "ai_photo_dance"});
  screen_->onRefresh();
  ASSERT_TRUE(waitForAnswer(2));
  card = cellAt<AIVorlixFeatrueComingSoonCell>({1, 0});
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->isSpeed);
  EXPECT_FALSE(card->progressView()->isHidden());
  EXPECT_FALSE(cellAt<AIVorlixFeatrueComingSoonCell>({1, 1})->isSpeed);

  tap(card->speedUpButton());
  EXPECT_FALSE(card->isSpeed);
  EXPECT_TRUE(card->progressView()->isHidden());
  EXPECT_TRUE(screen_->speedFeatureSet.isEmpty());

  const QList<RecordedEvent> events = toolEvents();
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0].params,
            (QVariantMap{{"tool", "ai_gender_swap"}, {"age", ""}, {"gender", ""}, {"action", "supported"}}));
  EXPECT_EQ(events[1].params.value("action"), "cancelled");
}

TEST_F(ToolList, APullEndsAtTheStoredAnswerAndAFailureKeepsTheLists) {
  scriptTools({"baby_face_generator", "ai_gender_swap"});
  open();
  ASSERT_TRUE(waitForTools({"baby_face_generator"}, {"ai_gender_swap"}));
  const Reply failures[] = {Reply::code(0), Reply::cutOff(), Reply::raw("<html>")};
  int requests = 1;
  for (const Reply& failure : failures) {
    h_.service.scriptNext(Operation::VorlixTools, failure);
    // The pull asks again; the stored answer comes at once and ends the refreshing.
    pullToRefresh();
    EXPECT_FALSE(screen_->refreshControl()->isRefreshing());
    ASSERT_TRUE(waitForAnswer(++requests));
    EXPECT_EQ(idsOf(screen_->surpportList), QStringList{"baby_face_generator"});
    EXPECT_EQ(idsOf(screen_->disableList), QStringList{"ai_gender_swap"});
    EXPECT_TRUE(cellAt<AIVorlixFeatrueCell>({0, 0}));
  }
}

TEST_F(ToolList, OfflineWithoutAStoredAnswerShowsTwoEmptySectionsUntilASuccess) {
  h_.service.scriptNext(Operation::VorlixTools, Reply::cutOff());
  open();
  ASSERT_TRUE(waitForAnswer(1));
  platform::CollectionView* table = screen_->tableView();
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfItemsInSection(0), 0);
  EXPECT_EQ(table->numberOfItemsInSection(1), 0);
  // The invitation to vote shows over the empty second section.
  auto* header = dynamic_cast<VorlixVoteHeaderView*>(
      table->supplementaryView(platform::kElementKindSectionHeader, {1, 0}));
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->height(), AIVorlixViewController::kVoteHeaderHeight);
  EXPECT_TRUE(API::cachedReply(API::vorlix_tools).isEmpty());

  // With nothing stored a pull refreshes until the service's answer, failed or not.
  // (The failure is held back a little so the refreshing can be seen before it ends.)
  h_.service.scriptNext(Operation::VorlixTools, Reply::cutOff().delayed(300));
  pullToRefresh();
  EXPECT_TRUE(screen_->refreshControl()->isRefreshing());
  ASSERT_TRUE(processEventsUntil([&] { return !screen_->refreshControl()->isRefreshing(); }, 10000));
  EXPECT_EQ(toolRequests(), 2);
  EXPECT_EQ(table->numberOfItemsInSection(1), 0);

  scriptTools({"ai_age_changer", "ai_cartoon_generator"});
  screen_->onRefresh();
  ASSERT_TRUE(waitForTools({"ai_age_changer"}, {"ai_cartoon_generator"}));
  EXPECT_TRUE(API::cachedReply(API::vorlix_tools).contains("ai_cartoon_generator"));

  // The next launch shows the stored answer at once, before the service has answered.
  h_.service.scriptNext(Operation::VorlixTools, Reply::cutOff());
  window_.reset();
  drainEvents();
  window_ = std::make_unique<platform::Window>();
  open();
  EXPECT_EQ(idsOf(screen_->surpportList), QStringList{"ai_age_changer"});
  EXPECT_EQ(idsOf(screen_->disableList), QStringList{"ai_cartoon_generator"});
}

TEST_F(ToolList, TheSettingsButtonPushesTheSettings) {
  open();
  screen_->settingsButton()->click();
  drainEvents();
  ASSERT_EQ(nav_->viewControllers().size(), 2);
  EXPECT_TRUE(qobject_cast<SettingViewController*>(nav_->viewControllers().last()));
}

// ---- cards -----------------------------------------------------------------------------

class ToolCards : public ToolList {
 protected:
  void SetUp() override {
    ToolList::SetUp();
    scriptTools({"baby_face_generator", "ai_gender_swap"});
    open();
    ASSERT_TRUE(waitForTools({"baby_face_generator"}, {"ai_gender_swap"}));
  }
  QUrl demoOf(const QString& id) const { return QUrl(base() + "/videos/" + id + ".mp4"); }
  VorlixTool tool(const QString& id) const { return VorlixTool{id, "Tool " + id, demoOf(id).toString()}; }
};

TEST_F(ToolCards, EachCardLoopsItsOwnDemoMutedInTheVideoArea) {
  auto* card = cellAt<AIVorlixFeatrueCell>({0, 0});
  ASSERT_TRUE(card);
  const int request = demos_.indexOf(demoOf("baby_face_generator"));
  ASSERT_GE(request, 0);
  EXPECT_FALSE(card->player);
  demos_.answer(request);
  ASSERT_TRUE(card->player);
  auto* player = players_.last();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->source(), DemoRequests::fileOf(demoOf("baby_face_generator")).toLocalFile());
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(player->isMuted());
  ASSERT_TRUE(card->playerLayer);
  EXPECT_EQ(card->playerLayer->parentWidget(), card->videoBgView());
  EXPECT_EQ(card->playerLayer->geometry(), QRect(0, 0, 180, 152));
  // The supported card has its video at the trailing side, the coming-soon card at the leading.
  EXPECT_EQ(card->videoBgView()->geometry().right(), card->cardBgView()->width() - 1);
  EXPECT_EQ(cellAt<AIVorlixFeatrueComingSoonCell>({1, 0})->videoBgView()->x(), 0);

  player->clearCalls();
  player->finishPlaying();
  EXPECT_EQ(player->calls(), (QStringList{"seek 0", "play"}));
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(ToolCards, ALateDemoForAToolTheCardNoLongerShowsIsNotPlayed) {
  auto* card = cellAt<AIVorlixFeatrueComingSoonCell>({1, 0});
  ASSERT_TRUE(card);
  const int old = demos_.indexOf(demoOf("ai_gender_swap"));
  ASSERT_GE(old, 0);
  // Reused for another tool before the first demo came.
  card->prepareForReuse();
  card->configure(tool("ai_photo_dance"), false);
  const int players = int(players_.players.size());
  demos_.answer(old);
  EXPECT_FALSE(card->player);
  EXPECT_EQ(players_.players.size(), players);
  // A card showing nothing plays nothing either.
  card->prepareForReuse();
  demos_.answer(demos_.indexOf(demoOf("ai_photo_dance")));
  EXPECT_FALSE(card->player);
  // No file, or a 404 demo: the area stays empty.
  card->configure(tool("ai_photo_dance"), false);
  demos_.fail(demos_.indexOf(demoOf("ai_photo_dance")));
  EXPECT_FALSE(card->player);
  EXPECT_FALSE(card->playerLayer);
  // Its own demo plays.
  demos_.answer(demos_.indexOf(demoOf("ai_photo_dance")));
  EXPECT_TRUE(card->player);
}

TEST_F(ToolCards, ReuseAndASecondDemoReleaseThePlayer) {
  auto* card = cellAt<AIVorlixFeatrueCell>({0, 0});
  ASSERT_TRUE(card);
  const int request = demos_.indexOf(demoOf("baby_face_generator"));
  demos_.answer(request);
  QPointer<platform::FakeVideoPlayer> first = players_.last();
  QPointer<platform::VideoPlayerView> firstLayer = card->playerLayer;
  ASSERT_TRUE(first && firstLayer);
  // The same card asked twice: one demo at a time.
  demos_.answer(request);
  EXPECT_FALSE(first);
  EXPECT_FALSE(firstLayer);
  ASSERT_TRUE(card->player);
  EXPECT_EQ(card->videoBgView()->findChildren<platform::VideoPlayerView*>().size(), 1);

  QPointer<platform::FakeVideoPlayer> second = players_.last();
  card->prepareForReuse();
  EXPECT_FALSE(second);
  EXPECT_FALSE(card->player);
  EXPECT_FALSE(card->playerLayer);
  EXPECT_FALSE(card->playerItem);
  EXPECT_FALSE(card->data);
  EXPECT_TRUE(card->videoBgView()->findChildren<platform::VideoPlayerView*>().isEmpty());
}

TEST_F(ToolCards, BecomingActiveResumesEveryDemo) {
  demos_.answer(demos_.indexOf(demoOf("baby_face_generator")));
  demos_.answer(demos_.indexOf(demoOf("ai_gender_swap")));
  ASSERT_EQ(players_.players.size(), 2);
  for (auto& p : players_.players) p->pause();
  platform::NotificationCenter::defaultCenter().post(platform::Notifications::kDidBecomeActive);
  for (auto& p : players_.players) EXPECT_TRUE(p->isPlaying());
}

TEST_F(ToolCards, AVoteHoldsTheControlUntilItsAnimationEnds) {
  auto* card = cellAt<AIVorlixFeatrueComingSoonCell>({1, 0});
  ASSERT_TRUE(card);
  tap(card->speedUpButton());
  ASSERT_TRUE(card->isSpeed);
  EXPECT_FALSE(card->speedAnimationView()->isHidden());
  ASSERT_TRUE(animations_.last("speed_up"));
  EXPECT_EQ(animations_.last("speed_up")->calls(), QStringList{"play"});
  // A second tap while it plays is ignored: still voted, one event.
  tap(card->speedUpButton());
  EXPECT_TRUE(card->isSpeed);
  EXPECT_EQ(toolEvents().size(), 1);
  time_.scheduler.advance(5000);
  drainEvents();
  EXPECT_TRUE(card->speedAnimationView()->isHidden());
  // Then a tap withdraws the vote.
  tap(card->speedUpButton());
  EXPECT_FALSE(card->isSpeed);
  EXPECT_EQ(toolEvents().size(), 2);
  EXPECT_TRUE(card->speedAnimationView()->isHidden());
  // A card reused while its animation plays takes touches again at once.
  tap(card->speedUpButton());
  ASSERT_TRUE(card->speedAnimationView()->player()->isPlaying());
  card->prepareForReuse();
  EXPECT_TRUE(card->speedAnimationView()->isHidden());
  EXPECT_FALSE(card->speedUpButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
  // A card without a tool does nothing.
  card->onSpeed();
  EXPECT_EQ(toolEvents().size(), 3);
}

}  // namespace

// ---- with the machine's player -------------------------------------------------------------

// A card plays a demo of the local service downloaded through the video cache, and a card
// showing the same tool later plays it from the cache without asking the service again.
TEST(ToolCardsRealPlayer, PlaysTheServiceDemoThenTheCachedCopy) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  platform::Window window;
  window.resize(390, 844);
  window.show();
  const VorlixTool tool{"ai_age_changer", "Age", h.url("/videos/ai_age_changer.mp4")};
  const auto videoRequests = [&] { return int(h.service.requests(Operation::Video).size()); };
  const auto playsFrames = [](AIVorlixFeatrueCell& card) {
    return processEventsUntil([&] { return card.player && !card.player->currentFrame().isNull(); }, 20000);
  };

  auto first = std::make_unique<AIVorlixFeatrueCell>(&window);
  first->setGeometry(0, 0, 390, 182);
  first->show();
  first->configure(tool);
  ASSERT_TRUE(playsFrames(*first));
  EXPECT_EQ(videoRequests(), 1);
  EXPECT_EQ(first->playerItem->toLocalFile(), VideoCache::shared().localPath(QUrl(tool.demo)));
  first.reset();

  AIVorlixFeatrueCell second(&window);
  second.setGeometry(0, 0, 390, 182);
  second.show();
  second.configure(tool);
  // The cached file is handed out at once: the player exists before any event runs.
  EXPECT_TRUE(second.player);
  ASSERT_TRUE(playsFrames(second));
  EXPECT_EQ(videoRequests(), 1);
}
