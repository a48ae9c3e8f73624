#pragma once
// The last stage of the first-run guide: an endless, paged carousel cycling through three
// video pages above the page dots and the continue button. A page moves on when its clip
// ends; five seconds after the third page's clip has ended the guide ends by itself, unless
// the button ended it first.

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/ui/CollectionView.h"

class BtnListner;
class CustomPageContorl;
class Guide2ItemCell;
namespace platform {
class Button;
class ImageView;
class Timer;
}  // namespace platform

class Guide2View : public QWidget,
                   public platform::CollectionViewDataSource,
                   public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  explicit Guide2View(QWidget* parent = nullptr);
  ~Guide2View() override;

  platform::ImageView* bgImage() const { return bgImage_; }
  platform::Button* button() const { return button_; }
  platform::CollectionView* mCollectionView() const { return collectionView_; }
  // Made with the pages, once a launch has shown its first picture (at once otherwise).
  CustomPageContorl* pageContor() const { return pageContor_; }
  int curIndex = 0;
  int realRow = 0;
  bool startToPlay = false;
  BtnListner* mListener = nullptr;
  std::shared_ptr<platform::Timer> countTimer;

  void btnClick();
  // The displayed page's clip has ended: on to the next page.
  void advance();

  // Data source and delegate.
  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  void willDisplayCell(platform::CollectionView* collectionView, platform::CollectionViewCell* cell,
                       const platform::IndexPath& indexPath) override;
  void didEndDisplayingItemAt(platform::CollectionView* collectionView, const platform::IndexPath& indexPath) override;
  void scrollViewDidEndDecelerating(platform::ScrollView* scrollView) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();
  // The page dots, once.
  void makeDots();
  // The clip of the page at `endedRow` has ended: scroll to the next row, and start the
  // count to the automatic end once the third page (or a later one) has played.
  void advanceFrom(int endedRow);

  platform::ImageView* bgImage_ = nullptr;
  platform::Button* button_ = nullptr;
  platform::CollectionView* collectionView_ = nullptr;
  CustomPageContorl* pageContor_ = nullptr;
  // The cells on screen by row, so the one that left can be paused.
  QHash<int, QPointer<Guide2ItemCell>> shown_;
};
