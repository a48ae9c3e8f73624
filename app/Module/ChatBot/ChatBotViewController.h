#pragma once
// The chat: a title with a close and a delete button, the conversation as a list of
// bubbles under a welcome header, and the input bar at the bottom, which rises with the
// keyboard. It drives the chat's view model, shows each answer as it streams in, logs its
// opening and closing, and asks for an interstitial when it opens and after it is gone.

#include <QPointer>

#include <optional>

#include "Common/Controller/ZTBaseViewController.h"
#include "Module/ChatBot/View/ChatEditView.h"
#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionView.h"

class ChatBotHeaderView;
class QLabel;

namespace platform {
class Button;
class ImageView;
}  // namespace platform

class ChatBotViewController : public ZTBaseViewController,
                              public ChatBotViewModelDelegate,
                              public ChatEditViewDelegate,
                              public platform::CollectionViewDataSource {
  Q_OBJECT
 public:
  explicit ChatBotViewController(QObject* parent = nullptr);
  ~ChatBotViewController() override;

  // Made on first use, with this screen as its delegate.
  ChatBotViewModel* viewModel();
  // The top of the keyboard in the view, as last reported; none while it is hidden.
  std::optional<qreal> keyboardY;

  QLabel* titleLabel() const { return titleLabel_; }
  platform::Button* closeBtn() const { return closeBtn_; }
  platform::Button* deleteButton() const { return deleteButton_; }
  platform::ImageView* bgImageView() const { return bgImageView_; }
  platform::CollectionView* tableView() const { return tableView_; }
  ChatEditView* editView() const { return editView_; }
  // The offsets of the table's and the input bar's bottoms from the view's bottom.
  qreal tableViewBottomOffset() const { return tableBottom_; }
  qreal editViewBottomOffset() const { return editBottom_; }

  // Actions.
  void onClose();
  void onDelete();
  void handleKeyboardWillShow(const platform::Notification& notification);
  void handleKeyboardWillHide(const platform::Notification& notification);
  void handleTap();

  // ChatEditViewDelegate
  void editViewDidSend(const QString& text) override;
  // Loadingable
  void showLoading() override;
  void hideLoading() override;
  // ChatBotViewModelDelegate
  void messageListDidChange() override;
  void lastMessageDidChange() override;
  // The table's data source.
  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;

  // The reuse identifier (the cell's class name) of a message's row.
  static QString cellIdentifier(MessageType type);

 protected:
  void viewDidLoad() override;
  // Taps anywhere in the view outside the input bar, also on the list and its bubbles,
  // end editing; they are only watched, never taken.
  bool eventFilter(QObject* watched, QEvent* e) override;
  void viewDidLayoutSubviews() override;

 private:
  void layoutViews();
  void scrollToLastRow(bool animated);
  // Moves the bar and the table to follow `keyboardY`, animated as the keyboard is.
  void moveWithKeyboard(double duration, int curve);
  void setBottomOffsets(qreal edit, qreal table);

  ChatBotViewModel* viewModel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  platform::Button* closeBtn_ = nullptr;
  platform::Button* deleteButton_ = nullptr;
  platform::ImageView* bgImageView_ = nullptr;
  platform::CollectionView* tableView_ = nullptr;
  ChatEditView* editView_ = nullptr;
  QPointF pressAt_;
  bool pressed_ = false;
  qreal editBottom_ = 0;
  qreal tableBottom_ = 0;
};
