/*
 * Runs the history screen: a pager of record grids, the first for records of every kind and one
 * more for each entry of typeList, plus an edit mode in which marked records are saved to the
 * photo library or deleted. A mark is the isSelected flag on the records shared through
 * ImageHistoryManager, so the grids, the select-all button and the edit bar all work from one
 * state. A page reports a tapped mark through checkEnable, which redraws the grids and refreshes
 * the buttons. Saving gathers pictures from memory and disk, asks for permission and then writes;
 * deleting drops files and list entries, stores the shorter list and has the pages rebuild.
 */
#include "Module/History/HistoryPhotosViewController.h"

#include <cmath>

#include "Common/Extension/UIImageExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/UtilsAuth.h"
#include "Common/View/Theme.h"
#include "Core/DebugLog.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/AllCategory/CustomGestureCollectionView.h"
#include "Module/History/HistoryDeleteAlert.h"
#include "Module/History/View/HistoryIndicatorView.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/Haptics.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/Toast.h"

namespace {

const QString kPagerCellIdentifier = QStringLiteral("UICollectionViewCell");
// The grids in HistoryViewController.cpp leave room for this bar with an 83 of their own in the
// bottom inset, so the two numbers have to change together.
constexpr int kEditBarHeight = 83;
constexpr int kSaveWidth = 120;
constexpr int kSaveHeight = 60;
constexpr int kEditButtonsSpacing = 15;

// The text key of a kind's tab. There is no default case, so a compiler can warn when a kind is
// added; a value outside the enum gives an empty key.
QString kindTitleKey(ResultType type) {
  switch (type) {
    case ResultType::faceSwap: return QStringLiteral("face_swap");
    case ResultType::aiBaby: return QStringLiteral("baby_face");
    case ResultType::ageChanger: return QStringLiteral("age_changer");
  }
  return {};
}

// A button of the edit bar: its picture when enabled or disabled, on a dark rounded field.
platform::Button* makeEditBarButton(const QString& enabledImage, const QString& disabledImage, QWidget* parent) {
  auto* b = new platform::Button(parent);
  b->setImage(platform::imageNamed(enabledImage), platform::Button::Normal);
  b->setImage(platform::imageNamed(disabledImage), platform::Button::Disabled);
  // The radius 21 is half the side of 42, so the field is a full circle.
  const QImage field = UIImage::imageWithColor(Theme::sheetBackground(), QSizeF(42, 42), 21);
  for (unsigned state : {unsigned(platform::Button::Normal), unsigned(platform::Button::Disabled)})
    b->setBackgroundImage(field, state, QMarginsF(21, 21, 21, 21));
  b->setAdjustsImageWhenHighlighted(false);
  // Buttons start disabled because nothing is marked yet; setActionsEnabled turns them on with the
  // first mark.
  b->setEnabled(false);
  return b;
}

// A pager cell: the page view it holds always fills it, whatever size the pager gives it.
class PageCell : public platform::CollectionViewCell {
 protected:
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
  }
};

}  // namespace

HistoryPhotosViewController::HistoryPhotosViewController(QObject* parent) : ZTBaseViewController(parent) {}

// The records belong to the shared store and live on after this screen, so a mark left here would
// still be set when the history is opened again.
HistoryPhotosViewController::~HistoryPhotosViewController() {
  // No mark outlives the screen.
  for (const auto& r : std::as_const(ImageHistoryManager::shared().list)) r->isSelected = false;
}

// The order has to match viewControllers_: "all" first, then typeList. The strip's index, the
// pager's item and the page are all looked up by the same number, and the pager takes its item
// count from this list.
QStringList HistoryPhotosViewController::titles() const {
  QStringList out{localized(QStringLiteral("all"))};
  for (ResultType t : typeList) out.append(localized(kindTitleKey(t)));
  return out;
}

QList<HistoryViewController*> HistoryPhotosViewController::viewControllers() const { return viewControllers_; }

void HistoryPhotosViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  Theme::setScreenBackground(v);

  backButton_ = makeTitleButton(localized(QStringLiteral("history")));
  backButton_->setParent(v);
  connect(backButton_, &QAbstractButton::clicked, this, [this] { onBack(); });

  historyIndicatorView_ = new HistoryIndicatorView(v);
  historyIndicatorView_->dataList = titles();
  // Pages lie side by side, one screen width each, so tab 2 on a screen 390 wide scrolls to x =
  // 780.
  historyIndicatorView_->onItemClick = platform::bound(this, [this](int index) {
    collectionView_->setContentOffset(QPointF(index * int(UtilsStore::screenWidth()), 0), true);
  });

  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Horizontal);
  // Any spacing would make a page's step wider than the screen, and both the tab scroll and the
  // page number worked out in scrollViewDidEndDecelerating would drift.
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  collectionView_ = new CustomGestureCollectionView(layout, v);
  collectionView_->setPagingEnabled(true);
  collectionView_->registerCell<PageCell>(kPagerCellIdentifier);
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);

  editButton_ = new platform::Button(v);
  editButton_->setImage(platform::imageNamed(QStringLiteral("historyEdit")));
  connect(editButton_, &QAbstractButton::clicked, this, [this] { onEdit(); });

  selectButton_ = new platform::Button(v);
  selectButton_->setImage(platform::imageNamed(QStringLiteral("checkBoxNormal")));
  selectButton_->setImage(platform::imageNamed(QStringLiteral("checkBoxSelected")), platform::Button::Selected);
  connect(selectButton_, &QAbstractButton::clicked, this, [this] { onSelect(); });

  editBar_ = new QWidget(v);
  saveButton_ = makeEditBarButton(QStringLiteral("downloadSelected"), QStringLiteral("downloadNormal"), editBar_);
  deleteButton_ = makeEditBarButton(QStringLiteral("deleteSelected"), QStringLiteral("deleteNormal"), editBar_);
  connect(saveButton_, &QAbstractButton::clicked, this, [this] { onSave(); });
  connect(deleteButton_, &QAbstractButton::clicked, this, [this] { onDelete(); });

  for (QWidget* w : std::initializer_list<QWidget*>{backButton_, historyIndicatorView_, collectionView_, editButton_})
    w->show();
  selectButton_->hide();
  editBar_->hide();

  collectionView_->panGestureShouldBeginClosure =
      platform::bound(this, [this](const platform::PanGestureRecognizer& pan) {
        return pagerShouldBegin(pan.location(view()), pan.velocity(collectionView_).x());
      });

  // A hidden home for page views whose cell has been given to another page. It keeps them out of
  // sight and outside the cell's ownership until cellForItemAt moves them into a cell again.
  parking_ = new QWidget(v);
  parking_->hide();
  // The page without a type shows every record. Pages are made before reloadData because
  // cellForItemAt picks them by index; their views load only when a cell first asks for them.
  viewControllers_.append(new HistoryViewController(std::nullopt, this, this));
  for (ResultType t : typeList) viewControllers_.append(new HistoryViewController(t, this, this));

  // Gives the pager its geometry before the first reload, so that its cells are laid out in a view
  // that already has a size.
  viewDidLayoutSubviews();
  collectionView_->reloadData();
}

void HistoryPhotosViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  QWidget* v = viewIfLoaded();
  // A layout pass can come before viewDidLoad has made the widgets; there is nothing to place
  // then.
  if (!v || !collectionView_) return;
  const int w = v->width();
  const int h = v->height();
  layoutTitleButton(backButton_, v);
  const QPoint titleCentre = backButton_->geometry().center();
  const QSize edit = editButton_->sizeHint();
  editButton_->setGeometry(w - 16 - edit.width(), titleCentre.y() - edit.height() / 2, edit.width(), edit.height());
  const QSize select = selectButton_->sizeHint();
  // Centred on the edit button, since the two take turns in the same spot: setEditMode shows one
  // and hides the other.
  selectButton_->setGeometry(editButton_->geometry().center().x() - select.width() / 2,
                             editButton_->geometry().center().y() - select.height() / 2, select.width(),
                             select.height());

  const int stripTop = int(UtilsStore::topBarHeight()) + 30;
  historyIndicatorView_->setGeometry(0, stripTop, w, HistoryIndicatorView::kItemHeight);
  const int pagerTop = stripTop + HistoryIndicatorView::kItemHeight;
  collectionView_->setGeometry(0, pagerTop, w, std::max(0, h - pagerTop));

  const int barHeight = kEditBarHeight + int(UtilsStore::bottomExtra());
  editBar_->setGeometry(0, h - barHeight, w, barHeight);
  const QList<QColor> black{Theme::dimColor(1), Theme::dimColor(1), Theme::dimColor(0.69), Theme::dimColor(0),
                            Theme::dimColor(0)};
  UIView::setGradientBackground(editBar_, black, QList<qreal>{0, 0.25, 0.35, 0.5, 1.0},
                                QRectF(0, 0, UtilsStore::screenWidth(), barHeight), std::nullopt, 0, QPointF(0.5, 0),
                                QPointF(0.5, 1));
  // The two buttons and their gap are centred as one row: 2 * 120 + 15 = 255, so in a width of 390
  // save starts at 67 and delete at 202. The + 1 below is needed because QRect::right() is the
  // last pixel inside, here 186, not the edge after it.
  const int rowWidth = 2 * kSaveWidth + kEditButtonsSpacing;
  saveButton_->setGeometry((w - rowWidth) / 2, 0, kSaveWidth, kSaveHeight);
  deleteButton_->setGeometry(saveButton_->geometry().right() + 1 + kEditButtonsSpacing, 0, kSaveWidth, kSaveHeight);
}

// Refuses a pan that starts within kBackSwipeEdge of the left side and moves right, which leaves
// that movement free for the swipe back. A pan to the left, or one starting further in, turns the
// pages.
bool HistoryPhotosViewController::pagerShouldBegin(const QPointF& pointInView, qreal horizontalVelocity) const {
  return pointInView.x() > kBackSwipeEdge || horizontalVelocity <= 0;
}

// ---- pager --------------------------------------------------------------------------------------

int HistoryPhotosViewController::numberOfItemsInSection(platform::CollectionView*, int) {
  return int(titles().size());
}

platform::CollectionViewCell* HistoryPhotosViewController::cellForItemAt(platform::CollectionView* cv,
                                                                         const platform::IndexPath& ip) {
  platform::CollectionViewCell* cell = cv->dequeueReusableCell(kPagerCellIdentifier, ip);
  // Without a cell there is nothing to fill, and the page views stay where they are.
  if (!cell) return cell;
  // The page views this cell held go aside; the page's own view moves in.
  for (QWidget* child : cell->contentView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // This may include the view of the very page asked for, when a cell is filled again for the
    // same page; it is parked and then moved straight back in below.
    child->hide();
    child->setParent(parking_);
  }
  // An index without a page gets an empty cell, already cleared of the view it held before.
  if (ip.item < 0 || ip.item >= viewControllers_.size()) return cell;
  HistoryViewController* page = viewControllers_[ip.item];
  // The first call loads the page, which builds its grid and reads the records.
  QWidget* pageView = page->view();
  pageView->setParent(cell->contentView());
  pageView->setGeometry(cell->contentView()->rect());
  // Qt hides a widget when its parent changes, so without this the page would stay invisible after
  // the move.
  pageView->show();
  return cell;
}

std::optional<QSizeF> HistoryPhotosViewController::sizeForItemAt(platform::CollectionView*,
                                                                 platform::CollectionViewLayout*,
                                                                 const platform::IndexPath&) {
  return QSizeF(UtilsStore::screenWidth(),
                std::max<qreal>(0, UtilsStore::screenHeight() - UtilsStore::topBarHeight() - 70));
}

void HistoryPhotosViewController::scrollViewDidEndDecelerating(platform::ScrollView* scrollView) {
  QWidget* v = viewIfLoaded();
  // Also keeps the division below from dividing by zero.
  if (!v || v->width() <= 0) return;
  // The page is the number of whole widths scrolled: an offset of 780 at width 390 gives 2. The
  // strip is then told to follow.
  currentIndex_ = int(std::floor(scrollView->contentOffset().x() / v->width()));
  historyIndicatorView_->select(currentIndex_, true, false);
}

// ---- edit mode ----------------------------------------------------------------------------------

void HistoryPhotosViewController::setEditMode(bool on) {
  isEditMode_ = on;
  editButton_->setVisible(!on);
  selectButton_->setVisible(on);
  editBar_->setVisible(on);
  if (on) {
    editBar_->raise();
  } else {
    // Leaving edit mode drops every mark, on all pages, and the grids are redrawn because their
    // cells still show the old ones. Entering needs no such step, as no record is marked outside
    // edit mode.
    for (const auto& r : std::as_const(ImageHistoryManager::shared().list)) r->isSelected = false;
    selectButton_->setSelected(false);
    setActionsEnabled(false);
    reloadPageGrids();
  }
  backButton_->setTitle(localized(on ? QStringLiteral("select") : QStringLiteral("history")));
  // The title text has just changed length, so the button takes its new size before it is placed
  // again.
  backButton_->resize(backButton_->sizeHint());
  layoutTitleButton(backButton_, view());
}

void HistoryPhotosViewController::setActionsEnabled(bool enabled) {
  saveButton_->setEnabled(enabled);
  deleteButton_->setEnabled(enabled);
}

// Redraws cells from the sections each page already has. That is enough when only marks change;
// after records are added or removed the pages need loadData.
void HistoryPhotosViewController::reloadPageGrids() {
  for (HistoryViewController* page : std::as_const(viewControllers_)) page->reloadGrid();
}

// Returns the marked records in the store's order, whichever page they were marked on. A record
// whose flag was never set counts as unmarked.
QList<std::shared_ptr<ImageHistory>> HistoryPhotosViewController::selectedRecords() const {
  QList<std::shared_ptr<ImageHistory>> out;
  for (const auto& r : std::as_const(ImageHistoryManager::shared().list))
    if (r->isSelected.value_or(false)) out.append(r);
  return out;
}

void HistoryPhotosViewController::onEdit() { setEditMode(true); }

void HistoryPhotosViewController::onBack() {
  // In edit mode the first press only ends the mode; the next one leaves the screen. The leading
  // :: below is needed to reach the free function, as a plain onBack would find this method again.
  if (isEditMode_) {
    setEditMode(false);
    return;
  }
  ::onBack(this);
}

// Called by a page after a tap has flipped a mark. All grids are redrawn because the same record
// appears both under "all" and under its own kind.
void HistoryPhotosViewController::checkEnable() {
  reloadPageGrids();
  const qsizetype selected = selectedRecords().size();
  const qsizetype all = ImageHistoryManager::shared().list.size();
  setActionsEnabled(selected > 0);
  // Compared with the whole store, not the visible page: 3 marked of 3 ticks the button, 2 of 3
  // does not. The test for more than zero keeps an empty history, where 0 equals 0, from looking
  // fully selected.
  selectButton_->setSelected(selected > 0 && selected == all);
}

void HistoryPhotosViewController::onSelect() {
  QList<std::shared_ptr<ImageHistory>>& list = ImageHistoryManager::shared().list;
  // A ticked button clears every mark. An unticked one marks the whole history, including when
  // some records are marked already, and records on other pages too. With an empty history nothing
  // changes and the button stays unticked.
  if (selectButton_->isSelected()) {
    for (const auto& r : std::as_const(list)) r->isSelected = false;
    selectButton_->setSelected(false);
    setActionsEnabled(false);
  } else if (!list.isEmpty()) {
    for (const auto& r : std::as_const(list)) r->isSelected = true;
    selectButton_->setSelected(true);
    setActionsEnabled(true);
  }
  reloadPageGrids();
}

// ---- save ---------------------------------------------------------------------------------------

void HistoryPhotosViewController::onSave() {
  FeatureLog::log(FeatureEvent::history_save, FeatureAction::click);
  // The selection is fixed at this moment; marks changed while the pictures are being read do not
  // alter what is saved.
  const QList<std::shared_ptr<ImageHistory>> records = selectedRecords();
  platform::Toast::makeToastActivity(view(), platform::ToastPosition::Center);

  // The memory cache belongs to the main thread: its pictures are taken here, and only the
  // others are read from disk. Each record fills its own slot, so the pictures keep the
  // records' order whatever order the reads end in.
  ImageHistoryManager& store = ImageHistoryManager::shared();
  const QHash<QString, QImage> cached = store.cachedPictures();
  struct Collect {
    QList<std::optional<QImage>> pictures;
    int pending = 0;
  };
  // Shared by all the read callbacks, so it lives until the last of them is done.
  auto collect = std::make_shared<Collect>();
  collect->pictures.resize(records.size());
  QList<qsizetype> toRead;
  for (qsizetype i = 0; i < records.size(); ++i) {
    const auto it = cached.constFind(records[i]->imageName);
    if (it != cached.constEnd())
      collect->pictures[i] = *it;
    else
      toRead.append(i);
  }
  // Ties the answers below to this screen, since finish uses it after the reads have ended.
  const platform::BoundContext asker(this);
  const auto finish = [this, collect] {
    QList<QImage> pictures;
    // Slots left empty by a failed read are skipped, so one unreadable picture does not stop the
    // others from being saved.
    for (const auto& p : std::as_const(collect->pictures))
      if (p) pictures.append(*p);
    savePictures(pictures);
  };
  if (toRead.isEmpty()) {
    platform::Dispatch::main(asker, finish);
    return;
  }
  // Set in full before the first read starts. Counting up inside the loop could let an early read
  // bring it to zero and finish with pictures still to come.
  collect->pending = int(toRead.size());
  QPointer<ImageHistoryManager> storeGuard(&store);
  // With three records and the second one cached, toRead is {0, 2} and pending is 2. If record 2
  // arrives first it fills slot 2 and leaves 1 pending; record 0 then fills slot 0, pending
  // reaches 0, and finish sees the pictures in the order 0, 1, 2.
  for (qsizetype i : std::as_const(toRead)) {
    platform::Dispatch::global([storeGuard, record = records[i], i, collect, asker, finish] {
      if (!storeGuard) return;
      storeGuard->loadImageFromDisk(record, asker, [i, collect, finish](const std::optional<QImage>& picture) {
        // A failed read stores an empty slot but still counts down, otherwise the save would never
        // reach finish.
        collect->pictures[i] = picture;
        if (--collect->pending == 0) finish();
      });
    });
  }
}

void HistoryPhotosViewController::savePictures(const QList<QImage>& pictures) {
  if (pictures.isEmpty()) {
    // Nothing could be read: nothing to save, and nothing to report as saved.
    platform::Toast::hideToastActivity(view());
    return;
  }
  const platform::BoundContext asker(this);
  platform::PhotoLibrary::shared().requestAuthorizationWithoutAccessLevel(
      [this, asker, pictures](platform::AuthorizationStatus status) {
        // The answer is passed on to the main thread because saveAuthorized works with views.
        platform::Dispatch::main(asker, [this, status, pictures] { saveAuthorized(status, pictures); });
      });
}

void HistoryPhotosViewController::saveAuthorized(platform::AuthorizationStatus status, const QList<QImage>& pictures) {
  using platform::AuthorizationStatus;
  switch (status) {
    case AuthorizationStatus::Authorized:
    // Limited access is treated like full access: the pictures are handed over for saving in the
    // same way.
    case AuthorizationStatus::Limited:
      platform::PhotoLibrary::shared().performChanges(
          pictures, this, [this](bool success, const std::optional<QString>& error) {
            if (success)
              debugLog(QStringLiteral("成功保存到相册"), __FILE__, "onSave");
            else
              debugLog(QStringLiteral("保存失败: ") + error.value_or(QString()), __FILE__, "onSave");
            saveCompleted(success);
          });
      return;
    case AuthorizationStatus::NotDetermined:
      debugLog(QStringLiteral("用户尚未决定是否允许访问相册"), __FILE__, "onSave");
      // An undecided answer ends like a refusal: the activity indicator goes away and the
      // permission alert is shown.
      [[fallthrough]];
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::Restricted:
      // Takes the activity indicator down before the alert comes up.
      saveCompleted(false);
      UtilsAuth::showPhotoAuthAlert(this);
      return;
  }
}

void HistoryPhotosViewController::saveCompleted(bool saved) {
  platform::Toast::hideToastActivity(view());
  // A failed save only removes the indicator; the message and the haptic tap are kept for success.
  if (!saved) return;
  platform::Toast::makeToast(view(), localized(QStringLiteral("saved")), platform::Toast::kDefaultDurationMs,
                             platform::ToastPosition::Center);
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Heavy);
}

// ---- delete -------------------------------------------------------------------------------------

void HistoryPhotosViewController::onDelete() {
  FeatureLog::log(FeatureEvent::history_delete, FeatureAction::click);
  // Nothing is removed until the alert's action calls deleteSelected.
  presentHistoryDeleteAlert(this, [this] { deleteSelected(); });
}

void HistoryPhotosViewController::deleteSelected() {
  ImageHistoryManager& store = ImageHistoryManager::shared();
  // The files go first, because the marks tell which records to delete and the next step takes
  // those records out of the list. The list is stored only after that, so that the saved history
  // no longer contains them.
  for (const auto& r : selectedRecords()) store.deleteFilesInBackground(r);
  store.list.removeIf([](const std::shared_ptr<ImageHistory>& r) { return r->isSelected.value_or(false); });
  store.saveStore();
  // The pages hold their own references to the records in their sections, so a plain redraw would
  // still show the deleted ones; loadData rebuilds the sections from the shortened list. Edit mode
  // stays on.
  for (HistoryViewController* page : std::as_const(viewControllers_)) page->loadData();
  platform::Haptics::shared().impactOccurred(platform::ImpactStyle::Heavy);
  // Nothing is marked any more.
  setActionsEnabled(false);
  selectButton_->setSelected(false);
}
