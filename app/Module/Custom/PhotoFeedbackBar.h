#pragma once
// The result screen's rating bar: a question and three toggles (dislike, like, favourite)
// of which at most one is selected. Each tap updates the group, then tells the delegate.

#include <QHBoxLayout>
#include <QLabel>

#include "Common/Extension/RoundedView.h"
#include "platform/ui/Button.h"
#include "platform/ui/WeakDelegate.h"

class PhotoFeedbackBarDelegate : public platform::DelegateTarget {
 public:
  // Called after the buttons changed, so the delegate reads their new selection.
  virtual void onUnlike() = 0;
  virtual void onLike() = 0;
  virtual void onFavorite() = 0;
};

class PhotoFeedbackBar : public RoundedView {
  Q_OBJECT
 public:
  enum Tag { unlikeTag = 0, likeTag = 1, favTag = 2 };

  explicit PhotoFeedbackBar(QWidget* parent = nullptr);

  PhotoFeedbackBarDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(PhotoFeedbackBarDelegate* d) { delegate_ = d; }

  QLabel* titleLabel() const { return titleLabel_; }
  platform::Button* unlikeButton() const { return unlikeButton_; }
  platform::Button* likeButton() const { return likeButton_; }
  platform::Button* favButton() const { return favButton_; }
  QHBoxLayout* stackView() const { return stackView_; }

  // The action of the three buttons.
  void onFeedBack(platform::Button* button);

 private:
  platform::Button* makeButton(Tag tag, const QString& image, const QString& selectedImage);

  platform::WeakDelegate<PhotoFeedbackBarDelegate> delegate_;
  QLabel* titleLabel_ = nullptr;
  platform::Button* unlikeButton_ = nullptr;
  platform::Button* likeButton_ = nullptr;
  platform::Button* favButton_ = nullptr;
  QHBoxLayout* stackView_ = nullptr;
};
