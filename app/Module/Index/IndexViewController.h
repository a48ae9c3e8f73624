#pragma once
// The main screen, on which every launch ends. Under the bottom tab bar it shows the
// template feed, headed by the user's favourite templates, and over the feed the customize
// page and the tool page, one at a time; the chat tab presents the chat. It fetches the
// catalogue (the stored answer first), routes every action of the feed to its screen,
// places the home screen's advertisements (the new user's interstitial once, one before a
// template or a category opens, the warm-start screen after a long stay in the background)
// and logs the home screen's events.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "API/ArtItemBean.h"
#include "API/CategoryBean.h"
#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/SizeType.h"

class AIVorlixViewController;
class CustomizeViewController;
class HomeUIView;
class IndexTabBarView;

class IndexViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit IndexViewController(QObject* parent = nullptr);
  ~IndexViewController() override;

  // The screen presented over this one on a return to the foreground after a stay in the
  // background longer than the configuration's "splash_control" (the warm-start
  // advertisement, which the launch screens hand in); none: nothing is presented.
  std::function<platform::ViewController*()> warmStartScreen;
  // The last entry into the background, in milliseconds since 1970; 0 before the first.
  qint64 enterBackgroundTime = 0;
  // The categories of the last catalogue answer that had any, in answer order.
  QList<CategoryBean> netDataList;

  // What the feed and the all-categories screen show: the catalogue, headed by a category
  // "favorites" of the favourite templates, the one added last first, while there are any.
  QList<CategoryBean> dataList() const;

  // The pages over the feed; once the feed's view is loaded, each is in place under the tab
  // bar (made on first use, else shortly after the feed first appears).
  CustomizeViewController* customVC();
  AIVorlixViewController* vorlixVC();
  static constexpr int kPagesAfterAppearMs = 1000;
  // Made on first use.
  IndexTabBarView* tabBarView();
  HomeUIView* homeContentView();

  // Draws what the feed and its tab bar show at once (their marks, the fonts) on worker
  // threads, for a launch screen to call while it shows, before the feed is made.
  static void prepareAhead();

  // The feed's and the tab bar's actions.
  void onTabClick(int tag);
  void onCategoryClick(int section);
  void onItemClick(const ArtItemBean& bean);
  void onSizeSelected(SizeType size, const ArtItemBean& bean);
  void onUserClick();
  void onBabyFaceClick();
  void onCustomClick();
  // Asks for the catalogue; with `cache`, the stored answer comes first, at once.
  void requestArtTemplates(bool cache);
  // A catalogue answer: categories, or none with the reason (empty for the stored answer).
  void onArtTemplates(const std::optional<QList<CategoryBean>>& lists, const QString& message);
  void onFavoritesUpdate();
  // The application's return to the foreground and its entry into the background.
  void applicationDidBecomeActive();
  void applicationBackground();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  void push(platform::ViewController* vc);
  // Puts the page's view in place over the feed, hidden, unless it is there or the feed's
  // view is not loaded yet.
  void hostPage(platform::ViewController* page);
  // Whether the page is on screen over the feed.
  static bool isShown(platform::ViewController* page);

  CustomizeViewController* customVC_;
  AIVorlixViewController* vorlixVC_;
  IndexTabBarView* tabBarView_ = nullptr;
  HomeUIView* homeContentView_ = nullptr;
  bool pagesScheduled_ = false;
};

// The main screen, from the moment its view has loaded. The all-categories screen reads
// the catalogue through it, the chat decides on its closing advertisement by it, and the
// result screen returns to the root of its navigation stack.
extern QPointer<IndexViewController> indexVC;
