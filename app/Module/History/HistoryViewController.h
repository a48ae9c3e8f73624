#pragma once
// One page of the history screen: the pictures of one result kind (or of every kind) as a
// three-column grid under day headers, newest day first. Outside edit mode a tap opens the
// picture's detail screen; in edit mode it marks or unmarks the record for the history
// screen's save and delete. Marks live in the shared records, so every page shows the same.

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/ResultType.h"
#include "platform/ui/CollectionView.h"

class EmptyView;
class HistoryPhotoCell;
class HistoryViewController;

// What a page asks of the history screen.
class HistoryViewControllerDelegate : public platform::DelegateTarget {
 public:
  virtual bool isEditMode() const = 0;
  // A page changed a mark.
  virtual void checkEnable() = 0;
  virtual QList<HistoryViewController*> viewControllers() const = 0;
};

class HistoryViewController : public ZTBaseViewController,
                              public platform::CollectionViewDataSource,
                              public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  struct SectionData {
    QString dateString;
    QList<std::shared_ptr<ImageHistory>> list;  // newest first
  };

  // `type` absent: every kind.
  HistoryViewController(std::optional<ResultType> type, HistoryViewControllerDelegate* delegate,
                        QObject* parent = nullptr);
  ~HistoryViewController() override;

  bool showsBackgroundImage() const override { return false; }

  HistoryViewControllerDelegate* delegate() const { return delegate_.get(); }
  const std::optional<ResultType> type;
  const QList<SectionData>& sectionDatas() const { return sectionDatas_; }
  // (screen width - 60) / 3 square.
  const QSizeF itemSize;

  platform::CollectionView* collectionView() const { return collectionView_; }
  EmptyView* emptyView() const { return emptyView_; }

  // Rebuilds the day sections from the history store and reloads the grid.
  void loadData();
  // Lets go of the thumbnails every page keeps in memory, as a process that has just started
  // has none.
  static void dropThumbnailsForTesting();
  // Redraws the grid from the records (marks included) without rebuilding the sections.
  void reloadGrid();
  // The detail screen's delete handler: every page of the delegate rebuilds its sections.
  std::function<void()> reloadAllPages();

  // The day header of a picture made at `date`: the locale's short date with a four-digit
  // year and two-digit month and day, in the locale's order and separators, in `zone`.
  static QString dayText(const QDateTime& date, const QLocale& locale = QLocale(),
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
  // The format dayText uses for `locale`.
  static QString dayFormat(const QLocale& locale);
  // The sections of `records` (stored order) for a page of `type`.
  static QList<SectionData> makeSections(const QList<std::shared_ptr<ImageHistory>>& records,
                                         std::optional<ResultType> type, const QLocale& locale = QLocale(),
                                         const QTimeZone& zone = QTimeZone::systemTimeZone());

  // Data source and delegate.
  int numberOfSections(platform::CollectionView*) override;
  int numberOfItemsInSection(platform::CollectionView*, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;
  platform::CollectionReusableView* viewForSupplementaryElementOfKind(platform::CollectionView* cv,
                                                                      const QString& kind,
                                                                      const platform::IndexPath& ip) override;
  void didSelectItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void showThumbnail(HistoryPhotoCell* cell, const std::shared_ptr<ImageHistory>& record);
  std::shared_ptr<ImageHistory> record(const platform::IndexPath& ip) const;

  platform::WeakDelegate<HistoryViewControllerDelegate> delegate_;
  QList<SectionData> sectionDatas_;
  platform::CollectionView* collectionView_ = nullptr;
  EmptyView* emptyView_ = nullptr;
};
