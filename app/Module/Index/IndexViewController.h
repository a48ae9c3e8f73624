#pragma once
// The main screen. Its pages come with the home feed; until then a title above the tab bar,
// whose chat item opens the chat.

#include <QPointer>

#include "Common/Controller/ZTBaseViewController.h"

class IndexTabBarView;

class IndexViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit IndexViewController(QObject* parent = nullptr);
  IndexTabBarView* tabBarView() const { return tabBarView_; }
  // Presents the chat full screen with a cross-dissolve, in a navigation stack of its own.
  void openChat();

 protected:
  void viewDidLoad() override;

 private:
  IndexTabBarView* tabBarView_ = nullptr;
};

// The main screen, from the moment its view has loaded; empty before, and once it is gone.
// The result screen returns to the root of its navigation stack through it.
extern QPointer<IndexViewController> indexVC;
