#pragma once
// The title over a category row of the home feed, with the "all" button that opens every
// category at this one.

#include "platform/ui/CollectionViewCell.h"

namespace platform {
class Button;
class TextLabel;
}  // namespace platform

class HomeSectionHeaderView : public platform::CollectionReusableView {
  Q_OBJECT
 public:
  static constexpr qreal kHeight = 50;

  explicit HomeSectionHeaderView(QWidget* parent = nullptr);

  platform::TextLabel* tvTitle() const { return tvTitle_; }
  platform::Button* btAll() const { return btAll_; }
  // Shows `title` (plain text) and places it again.
  void setTitle(const QString& title);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutSubviews();

  platform::TextLabel* tvTitle_;
  platform::Button* btAll_;
};
