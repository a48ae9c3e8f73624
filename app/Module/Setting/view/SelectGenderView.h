#pragma once
// The gender picker: a dimming overlay over the whole window with a small card of the four
// genders under the box that opened it. A tap on a gender stores it ("gender_index"),
// tells `onSelectChange` its label, logs "settings_gender"/"input" with its key and
// closes; a tap anywhere else closes without a choice. It fades in and out over 0.3 s and
// is made for one showing: it deletes itself once hidden.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

class SelectGenderView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kFadeSeconds = 0.3;
  static constexpr int kSideInset = 34;
  static constexpr int kGapBelowAnchor = 2;
  static constexpr int kCardHeight = 165;

  SelectGenderView();

  // One option per gender, in case order.
  const QList<QWidget*>& itemList() const { return itemList_; }
  QWidget* contentView() const { return contentView_; }
  QLabel* label(int index) const { return labels_.value(index); }
  // Whether the option of `index` has the highlight.
  bool isHighlighted(int index) const;

  // Told the localised label of the chosen gender.
  std::function<void(const QString&)> onSelectChange;

  // Shows the picker over the current window, its card below `anchor`.
  void show(QWidget* anchor);
  void hide();

  // What a tap on the option of `index` does.
  void choose(int index);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void setHighlighted(int index, bool on);
  QWidget* contentView_ = nullptr;
  QList<QWidget*> itemList_;
  QList<QLabel*> labels_;
  bool hiding_ = false;
};
