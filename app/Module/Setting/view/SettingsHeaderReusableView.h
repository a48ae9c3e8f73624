#pragma once
// A section header of the settings list and of the history pages: one title, left-aligned
// 25 points in, its baseline area ending 20 points above the header's bottom edge. Empty
// until the data source gives it a text.

#include <QString>

#include "platform/ui/CollectionViewCell.h"

class QLabel;

class SettingsHeaderReusableView : public platform::CollectionReusableView {
  Q_OBJECT
 public:
  static constexpr int kLeading = 25;
  static constexpr int kBottom = 20;

  explicit SettingsHeaderReusableView(QWidget* parent = nullptr);

  QLabel* tvTitle() const { return tvTitle_; }

  void prepareForReuse() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutTitle();
  QLabel* tvTitle_ = nullptr;
};
