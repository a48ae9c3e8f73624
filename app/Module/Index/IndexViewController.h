#pragma once
// The main screen. Its pages come with the home feed; until then a title, one plain button
// per generation flow (each titled with the flow's own key), and the tab bar, whose chat
// item opens the chat.

#include <QPointer>
#include <QString>

#include <functional>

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
  IndexTabBarView* tabBarView() const { return tabBarView_; }
  // Presents the chat full screen with a cross-dissolve, in a navigation stack of its own.
  void openChat();

  // The flows' entries, in order: "customize", "baby_face_generator", then any added later.
  // Each is found by its key (the button's object name).
  platform::Button* entryButton(const QString& key) const;

 protected:
  void viewDidLoad() override;

 private:
  // A plain button titled with the localised `key`, below the entries before it.
  platform::Button* addEntry(const QString& key, std::function<void()> action);
  void pushFlow(platform::ViewController* flow);

  IndexTabBarView* tabBarView_ = nullptr;
  QVBoxLayout* entries_ = nullptr;
};

// The main screen, from the moment its view has loaded; empty before, and once it is gone.
// The result screen returns to the root of its navigation stack through it.
extern QPointer<IndexViewController> indexVC;
