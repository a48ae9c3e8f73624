#pragma once
// The main screen's bottom bar: home, customize, the tool list and chat. Every tap is
// reported by the item's tag; chat's tap leaves the selection as it was (the main screen
// presents the chat screen over the page), the others select the tapped item.

#include <QWidget>

#include <functional>

class TabBarItemButton;
namespace platform {
class ImageView;
}

class IndexTabBarView : public QWidget {
  Q_OBJECT
 public:
  enum Tag { Home = 0, Custom = 1, Vorlix = 2, Chat = 3 };

  explicit IndexTabBarView(QWidget* parent = nullptr);

  std::function<void(int tag)> clickTabHandler;

  TabBarItemButton* homeItem() const { return homeItem_; }
  TabBarItemButton* customItem() const { return customItem_; }
  TabBarItemButton* vorlixItem() const { return vorlixItem_; }
  TabBarItemButton* chartItem() const { return chartItem_; }
  platform::ImageView* tabBarView() const { return tabBarView_; }

  // The action of every item.
  void onTab(TabBarItemButton* item);

  // The screen's width by the tab bar's height (the bottom inset + 69).
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  TabBarItemButton* makeItem(int tag, const char* normal, const char* selected, const char* caption);

  platform::ImageView* bgImageView_;
  platform::ImageView* tabBarView_;
  TabBarItemButton* homeItem_;
  TabBarItemButton* customItem_;
  TabBarItemButton* vorlixItem_;
  TabBarItemButton* chartItem_;
};
