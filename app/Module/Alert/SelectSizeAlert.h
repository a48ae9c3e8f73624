#pragma once
// The output-size sheet of a template face swap: over a dimmed backdrop, a dark bottom
// panel with a title, a subtitle, a close button, the four aspect ratios side by side and a
// wide continue button. The sheet covers the whole window; a tap anywhere that is not a
// button or a choice closes it. Continue hands the chosen size to `onContinue` once the
// sheet has left the screen. Whatever ends the sheet first (close, backdrop, continue)
// wins; the others do nothing.

#include <QImage>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "Common/Utils/SizeType.h"
#include "platform/ui/Button.h"

class RoundedView;

// One choice: its picture over its ratio text.
class SizeItemView : public QWidget {
  Q_OBJECT
 public:
  SizeItemView(const QString& text, const QImage& image, const QImage& selectImage, bool selected,
               QWidget* parent = nullptr);

  QLabel* iv() const { return iv_; }
  QLabel* tv() const { return tv_; }
  QImage image() const { return image_; }
  QImage selectImage() const { return selectImage_; }

  // Shows the selected picture and the green text, or the plain ones.
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return highlighted_; }

 private:
  QLabel* iv_;
  QLabel* tv_;
  QImage image_;
  QImage selectImage_;
  bool highlighted_ = false;
};

class SelectSizeAlert : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanelHeight = 367;
  static constexpr qint64 kAnimationMs = 300;

  // Built with the frame of the screen, hidden: transparent, the panel below the screen.
  explicit SelectSizeAlert(QWidget* parent = nullptr);

  // The caller's way to show it: on the key window, the show step inside a 0.3 s
  // animation, then `onContinue` set. Returns the sheet (null without a window).
  static SelectSizeAlert* showOnKeyWindow(std::function<void(SizeType)> onContinue);

  RoundedView* contentView() const { return contentView_; }
  QLabel* tvTitle() const { return tvTitle_; }
  QLabel* tvSub() const { return tvSub_; }
  platform::Button* btClose() const { return btClose_; }
  platform::Button* btContinue() const { return btContinue_; }
  const QList<SizeItemView*>& sizeViewArray() const { return sizeViewArray_; }
  SizeType selectIndex() const { return selectIndex_; }

  std::function<void(SizeType)> onContinue;

  // The show step, run inside the caller's animation: the backdrop darkens to black at
  // 50 % and the panel rises to the bottom of the screen.
  void showAnimation();
  // Slides out over 0.3 s, removes itself, then calls `completion` with the choice. Only
  // the first call does anything.
  void dismiss(std::function<void(SizeType)> completion);
  bool isDismissing() const { return dismissing_; }

  // The actions, as the taps run them.
  void selectItem(int position);
  void onClose();
  void onContinueTapped();

 private:
  // The backdrop clear and the panel just below the screen.
  void hiddenState();

  RoundedView* backdrop_ = nullptr;
  RoundedView* contentView_ = nullptr;
  QLabel* tvTitle_ = nullptr;
  QLabel* tvSub_ = nullptr;
  platform::Button* btClose_ = nullptr;
  platform::Button* btContinue_ = nullptr;
  QList<SizeItemView*> sizeViewArray_;
  SizeType selectIndex_ = SizeType::size_1_1;
  bool dismissing_ = false;
};
