/*
 * Declares a container controller that overrides its base's loading, layout, appearance and
 * child-destruction hooks to keep one selected child filling its view.
 */
#pragma once
// Screens side by side, one selected and shown at a time.

#include <QList>

#include "platform/ui/ViewController.h"

namespace platform {

class TabBarController : public ViewController {
  Q_OBJECT
 public:
  explicit TabBarController(QObject* parent = nullptr);
  void setViewControllers(const QList<ViewController*>& vcs);
  QList<ViewController*> viewControllers() const;
  ViewController* selectedViewController() const;
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int i);

 protected:
  void loadView() override;
  void viewDidLayoutSubviews() override;
  QList<ViewController*> appearanceChildren() const override;
  void childDestroyed(ViewController* child) override;

 private:
  void showSelected();
  // Without nulls or duplicates, which setViewControllers() filters out.
  QList<ViewController*> tabs_;
  // Index into tabs_, -1 when there are no tabs.
  int selected_ = -1;
};

}  // namespace platform
