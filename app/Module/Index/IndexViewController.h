#pragma once
// The main screen. A placeholder until the home feed is built; for now it offers the chat.

#include <QPointer>

#include "Common/Controller/ZTBaseViewController.h"

class IndexViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit IndexViewController(QObject* parent = nullptr);
  // Presents the chat full screen with a cross-dissolve, in a navigation stack of its own.
  void openChat();

 protected:
  void viewDidLoad() override;
};

// The main screen while it exists.
extern QPointer<IndexViewController> indexVC;
