#pragma once
// The history: every generated picture on four pages (all kinds, then face swap, baby face
// and age change) under a strip of their titles. Edit mode marks pictures across pages to
// save them to the photo library or delete them; the marks are the records' own flags.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/ResultType.h"
#include "Module/History/HistoryViewController.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/ui/CollectionView.h"

class CustomGestureCollectionView;
class HistoryIndicatorView;

namespace platform {
class Button;
}

class HistoryPhotosViewController : public ZTBaseViewController,
                                    public HistoryViewControllerDelegate,
                                    public platform::CollectionViewDataSource,
                                    public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  // Presses closer than this to the left edge that move rightwards belong to the back swipe.
  static constexpr qreal kBackSwipeEdge = 80;

  explicit HistoryPhotosViewController(QObject* parent = nullptr);
  ~HistoryPhotosViewController() override;

  // The pages after "all".
  const QList<ResultType> typeList{ResultType::faceSwap, ResultType::aiBaby, ResultType::ageChanger};
  // "all", then one title per kind, localised at each call.
  QStringList titles() const;

  int currentIndex() const { return currentIndex_; }

  // HistoryViewControllerDelegate.
  bool isEditMode() const override { return isEditMode_; }
  void checkEnable() override;
  QList<HistoryViewController*> viewControllers() const override;

  // Actions.
  void onEdit();
  void onBack();
  void onSave();
  void onDelete();
  void onSelect();
  // The delete alert's delete action.
  void deleteSelected();

  // Whether the pager may take a drag pressed at `pointInView` (this screen's view) moving
  // at `horizontalVelocity` (points per second, rightwards positive).
  bool pagerShouldBegin(const QPointF& pointInView, qreal horizontalVelocity) const;

  platform::Button* backButton() const { return backButton_; }
  platform::Button* editButton() const { return editButton_; }
  platform::Button* selectButton() const { return selectButton_; }
  HistoryIndicatorView* historyIndicatorView() const { return historyIndicatorView_; }
  CustomGestureCollectionView* collectionView() const { return collectionView_; }
  QWidget* editBar() const { return editBar_; }
  platform::Button* saveButton() const { return saveButton_; }
  platform::Button* deleteButton() const { return deleteButton_; }

  // Pager data source and delegate.
  int numberOfItemsInSection(platform::CollectionView*, int) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                      const platform::IndexPath&) override;
  void scrollViewDidEndDecelerating(platform::ScrollView* scrollView) override;

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void setEditMode(bool on);
  void setActionsEnabled(bool enabled);
  void reloadPageGrids();
  QList<std::shared_ptr<ImageHistory>> selectedRecords() const;
  // The save, once every selected record's picture is in (or failed).
  void savePictures(const QList<QImage>& pictures);
  void saveAuthorized(platform::AuthorizationStatus status, const QList<QImage>& pictures);
  void saveCompleted(bool saved);

  QList<HistoryViewController*> viewControllers_;
  int currentIndex_ = 0;
  bool isEditMode_ = false;
  platform::Button* backButton_ = nullptr;
  platform::Button* editButton_ = nullptr;
  platform::Button* selectButton_ = nullptr;
  HistoryIndicatorView* historyIndicatorView_ = nullptr;
  CustomGestureCollectionView* collectionView_ = nullptr;
  QWidget* editBar_ = nullptr;
  platform::Button* saveButton_ = nullptr;
  platform::Button* deleteButton_ = nullptr;
  // Holds the page views no pager cell shows at the moment.
  QWidget* parking_ = nullptr;
};
