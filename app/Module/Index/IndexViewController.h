#pragma once
// The main screen. Its pages come with the home feed; until then a title, one plain button
// per generation flow (each titled with the flow's own key), and the tab bar, whose chat
// item opens the chat.

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "API/ArtItemBean.h"
#include "API/CategoryBean.h"

#include "Common/Controller/ZTBaseViewController.h"

class IndexTabBarView;
class QVBoxLayout;
namespace platform {
class Button;
}

class IndexViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit IndexViewController(QObject* parent = nullptr);

  // The categories of the last catalogue answer that had any, in answer order.
  QList<CategoryBean> netDataList;
  // What the all-categories screen shows: the catalogue, headed by a category "favorites"
  // of the favourite templates, the one added last first, while there are any.
  QList<CategoryBean> dataList() const;
  IndexTabBarView* tabBarView() const { return tabBarView_; }
  // Presents the chat full screen with a cross-dissolve, in a navigation stack of its own.
  void openChat();

  // The flows' entries, in order: "customize", "baby_face_generator", "ai_age_changer",
  // "select_photo" (the first template of the catalogue; disabled until it has arrived).
  // Each is found by its key (the button's object name).
  platform::Button* entryButton(const QString& key) const;

 protected:
  void viewDidLoad() override;

 private:
  // A plain button titled with the localised `key`, below the entries before it.
  platform::Button* addEntry(const QString& key, std::function<void()> action);
  void pushFlow(platform::ViewController* flow);
  // Asks for the catalogue (the cached copy first) and keeps its first template.
  void loadFirstTemplate();
  // The size sheet for the first template, then its face-swap screen at the chosen size.
  void openFirstTemplate();

  std::optional<ArtItemBean> firstTemplate_;

  IndexTabBarView* tabBarView_ = nullptr;
  QVBoxLayout* entries_ = nullptr;
};

// The main screen, from the moment its view has loaded; empty before, and once it is gone.
// The result screen returns to the root of its navigation stack through it.
extern QPointer<IndexViewController> indexVC;
