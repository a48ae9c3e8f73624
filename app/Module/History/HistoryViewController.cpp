/*
 * Shows one page of the history as a three-column grid grouped by day, newest first, either for
 * one kind of record or for all. loadData sorts and groups the store's list into sections, which
 * the grid's callbacks then read, while reloadGrid only redraws them. A cell takes its thumbnail
 * from a memory cache shared by all pages or joins a shared queue that reads on-screen cells
 * first. A tap flips the record's mark in edit mode and otherwise opens the detail screen, whose
 * delete handler makes every page load again.
 */
#include "Module/History/HistoryViewController.h"

#include <QLabel>

#include <algorithm>

#include "Common/Utils/LRUCache.h"
#include "Common/Utils/ReferenceDate.h"
#include "Core/UtilsStore.h"
#include "Core/UtilsWindow.h"
#include "Module/History/HistoryImageDetailViewController.h"
#include "Module/History/View/EmptyView.h"
#include "Module/History/View/HistoryPhotoCell.h"
#include "Module/Setting/view/SettingsHeaderReusableView.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

const QString kCellIdentifier = QStringLiteral("HistoryPhotoCell");
const QString kHeaderIdentifier = QStringLiteral("SettingsHeaderReusableView");
const QString kPlainIdentifier = QStringLiteral("UICollectionReusableView");
constexpr qreal kHeaderHeight = 71;
// Thumbnails drawn at the cells' size, kept for the pictures seen last: a full picture
// scaled down at every paint would cost a frame's time per cell while scrolling.
constexpr int kThumbnailCapacity = 150;

// One cache for all pages, so a picture read for the "all" page is ready for the page of its kind
// too.
LRUCache<QImage>& thumbnails() {
  static LRUCache<QImage> cache(kThumbnailCapacity);
  return cache;
}

// The side in pixels is part of the key, so a thumbnail made for one screen density is not used on
// another: a cell 110 wide at ratio 3 gives the name followed by "@330".
QString thumbnailKey(const QString& imageName, int side) { return imageName + QLatin1Char('@') + QString::number(side); }

// Runs of one pattern letter in a date format, outside quoted text.
QString normalisedDateFormat(const QString& format) {
  // Rewrites a locale's short date so that days and months have two digits and years four, keeping
  // the locale's order and separators: "M/d/yy" becomes "MM/dd/yyyy". A written-out month turns
  // into its number, as "MMMM" also becomes "MM".
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      // The quotes are copied along with their text, so the result is still a valid format. A
      // doubled quote flips the flag twice and leaves the state as it was.
      quoted = !quoted;
      out += c;
      ++i;
      continue;
    }
    // Repeats are counted only outside quotes. Quoted text advances one character at a time, so
    // its letters pass through unchanged and the closing quote is not stepped over.
    qsizetype run = 1;
    while (!quoted && i + run < format.size() && format[i + run] == c) ++run;
    if (quoted) {
      out += c;
    } else if (c == QLatin1Char('y')) {
      out += QStringLiteral("yyyy");
    } else if (c == QLatin1Char('M') || c == QLatin1Char('L')) {
      out += QStringLiteral("MM");
    } else if (c == QLatin1Char('d') && run <= 2) {
      out += QStringLiteral("dd");
    } else if (c == QLatin1Char('d')) {
      // A weekday name is not part of the day's date: it goes with the separator after it.
      i += run;
      while (i < format.size() && !format[i].isLetter() && format[i] != QLatin1Char('\'')) ++i;
      continue;
    } else {
      out += QString(run, c);
    }
    i += run;
  }
  return out;
}

}  // namespace

// The 60 taken off the width is what viewDidLoad puts around three cells: insets of 20 on both
// sides and two gaps of 10. A screen 390 wide gives cells of 110; changing the insets or spacing
// there means changing this as well.
HistoryViewController::HistoryViewController(std::optional<ResultType> type, HistoryViewControllerDelegate* delegate,
                                             QObject* parent)
    : ZTBaseViewController(parent),
      type(type),
      itemSize((UtilsStore::screenWidth() - 60) / 3, (UtilsStore::screenWidth() - 60) / 3),
      delegate_(delegate) {}

HistoryViewController::~HistoryViewController() = default;

QString HistoryViewController::dayFormat(const QLocale& locale) {
  return normalisedDateFormat(locale.dateFormat(QLocale::ShortFormat));
}

QString HistoryViewController::dayText(const QDateTime& date, const QLocale& locale, const QTimeZone& zone) {
  // makeSections goes through the same steps with a format worked out once, so a change to the
  // text of a day belongs in both places.
  QString text = locale.toString(date.toTimeZone(zone), dayFormat(locale));
  text.remove(QStringLiteral(" AM"));
  text.remove(QStringLiteral(" PM"));
  return text;
}

QList<HistoryViewController::SectionData> HistoryViewController::makeSections(
    const QList<std::shared_ptr<ImageHistory>>& records, std::optional<ResultType> type, const QLocale& locale,
    const QTimeZone& zone) {
  // Sorting works on a copy, which leaves the order of the store's list as it is.
  QList<std::shared_ptr<ImageHistory>> sorted = records;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a->date > b->date; });
  // A page without a type keeps every record.
  if (type) sorted.removeIf([&type](const auto& r) { return r->type != type; });
  // One format for the whole pass: the locale and zone do not change within it.
  const QString format = dayFormat(locale);
  QList<SectionData> sections;
  // Maps a day's text to its index in sections. The indexes hold because sections are only
  // appended during the loop; the sort at the end moves them, but the map is no longer used by
  // then.
  QHash<QString, qsizetype> byDay;
  for (const auto& r : std::as_const(sorted)) {
    QString day = locale.toString(ReferenceDate::toDateTime(r->date).toTimeZone(zone), format);
    day.remove(QStringLiteral(" AM"));
    day.remove(QStringLiteral(" PM"));
    const auto it = byDay.constFind(day);
    if (it == byDay.constEnd()) {
      // Records come newest first, so the one that opens a section is its newest, and the final
      // sort relies on that. With times 300 and 200 on one day and 100 on the day before, the
      // result is {300, 200} and then {100}.
      byDay.insert(day, sections.size());
      sections.append(SectionData{day, {r}});
    } else {
      sections[*it].list.append(r);
    }
  }
  std::stable_sort(sections.begin(), sections.end(),
                   [](const SectionData& a, const SectionData& b) { return a.list.first()->date > b.list.first()->date; });
  return sections;
}

void HistoryViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  // The history screen's background shows through the page.
  v->setAutoFillBackground(false);

  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setMinimumLineSpacing(20);
  layout->setMinimumInteritemSpacing(10);
  layout->setItemSize(itemSize);
  layout->setSectionInset(QMarginsF(20, 0, 20, 0));
  layout->setHeaderReferenceSize(QSizeF(UtilsStore::screenWidth(), kHeaderHeight));
  collectionView_ = new platform::CollectionView(layout, v);
  collectionView_->registerCell<HistoryPhotoCell>(kCellIdentifier);
  collectionView_->registerSupplementaryView<SettingsHeaderReusableView>(platform::kElementKindSectionHeader,
                                                                         kHeaderIdentifier);
  // A second header type under the same kind, used by viewForSupplementaryElementOfKind when there
  // is no day to show.
  collectionView_->registerSupplementaryView<platform::CollectionReusableView>(platform::kElementKindSectionHeader,
                                                                               kPlainIdentifier);
  // Lets the last row scroll clear of the edit bar: 83 is that bar's height, kEditBarHeight in
  // HistoryPhotosViewController.cpp, and 20 is space above it.
  collectionView_->setContentInset(QMarginsF(0, 0, 0, UtilsStore::bottomExtra() + 83 + 20));
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  collectionView_->show();

  emptyView_ = new EmptyView(v);
  emptyView_->hide();
  // Runs once both the grid and the empty view exist, as it places the two of them.
  viewDidLayoutSubviews();
  loadData();
}

void HistoryViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  QWidget* v = viewIfLoaded();
  if (!v || !collectionView_) return;
  collectionView_->setGeometry(v->rect());
  const QSize empty = emptyView_->sizeHint();
  emptyView_->setGeometry((v->width() - empty.width()) / 2, (v->height() - empty.height()) / 2, empty.width(),
                          empty.height());
  emptyView_->raise();
}

// Needed whenever records come or go, because the sections keep their own references. If the view
// is not loaded yet only the sections are rebuilt.
void HistoryViewController::loadData() {
  sectionDatas_ = makeSections(ImageHistoryManager::shared().list, type);
  reloadGrid();
}

void HistoryViewController::reloadGrid() {
  // A page that has not been shown yet has no grid. Nothing is lost by skipping it, since
  // viewDidLoad loads the data itself.
  if (collectionView_) collectionView_->reloadData();
}

// Handed to the detail screen. A deleted record can be listed on this page, under "all" and under
// its kind, so all pages are rebuilt; the delegate is looked up when the handler runs, not when it
// is made.
std::function<void()> HistoryViewController::reloadAllPages() {
  return platform::bound(this, [this] {
    HistoryViewControllerDelegate* d = delegate();
    if (!d) return;
    for (HistoryViewController* vc : d->viewControllers())
      if (vc) vc->loadData();
  });
}

// Gives null for a position outside the sections, so callers can check once instead of testing
// both indexes.
std::shared_ptr<ImageHistory> HistoryViewController::record(const platform::IndexPath& ip) const {
  if (ip.section < 0 || ip.section >= sectionDatas_.size()) return nullptr;
  const SectionData& s = sectionDatas_[ip.section];
  if (ip.item < 0 || ip.item >= s.list.size()) return nullptr;
  return s.list[ip.item];
}

int HistoryViewController::numberOfSections(platform::CollectionView*) {
  // The grid asks for its sections on a reload, which makes this the place where the empty view
  // follows the data.
  if (emptyView_) emptyView_->setVisible(sectionDatas_.isEmpty());
  return int(sectionDatas_.size());
}

int HistoryViewController::numberOfItemsInSection(platform::CollectionView*, int section) {
  return section >= 0 && section < sectionDatas_.size() ? int(sectionDatas_[section].list.size()) : 0;
}

platform::CollectionViewCell* HistoryViewController::cellForItemAt(platform::CollectionView* cv,
                                                                   const platform::IndexPath& ip) {
  auto* cell = cv->dequeueReusableCell<HistoryPhotoCell>(kCellIdentifier, ip);
  const std::shared_ptr<ImageHistory> r = record(ip);
  if (!cell || !r) return cell;
  // This name is what stillWanted compares later: once the cell is reused for another picture, the
  // older request no longer matches and is dropped.
  cell->representedAssetIdentifier = r->imageName;
  showThumbnail(cell, r);
  cell->setSelectedMode(r->isSelected.value_or(false));
  return cell;
}

namespace {

// Whether any of `w` is inside its window: shown, and not clipped away by an ancestor (a
// neighbouring page of the pager, a row in the grid's margin).
bool isOnScreen(const QWidget* w) {
  if (!w->isVisible()) return false;
  // The rectangle is carried up from parent to parent and cut to each one. A cell 110 high at y =
  // 700 in a parent 600 high has nothing left after the first cut, so it counts as off screen even
  // though Qt calls it visible.
  QRect r = w->rect();
  for (const QWidget* at = w; at && !at->isWindow() && at->parentWidget(); at = at->parentWidget()) {
    r.translate(at->pos());
    r &= at->parentWidget()->rect();
    if (r.isEmpty()) return false;
  }
  return true;
}

// The thumbnails cells wait for, across every page. Those on screen are read at once; the
// others (the grid's margin, a neighbouring page) wait until no on-screen one is being read,
// so the pool works only on what is seen until it is all in. The decision is taken after
// the layout pass that asked, once the cells stand where they are shown.
class ThumbnailRequests {
 public:
  struct Request {
    QPointer<HistoryPhotoCell> cell;
    std::shared_ptr<ImageHistory> record;
    QString key;
    int side = 0;
    qreal ratio = 1;
  };

  static ThumbnailRequests& shared() {
    static ThumbnailRequests requests;
    return requests;
  }

  void ask(Request request) {
    // A reused cell wants only its newest record.
    waiting_.removeIf([&request](const Request& r) { return !r.cell || r.cell == request.cell; });
    waiting_.append(std::move(request));
    schedule();
  }

  // Forgets every request; reads already running deliver nothing.
  void reset() {
    waiting_.clear();
    onScreenReading_ = 0;
    ++generation_;
  }

 private:
  void schedule() {
    // Many cells ask during one layout pass; the flag folds their requests into a single startDue.
    if (scheduled_) return;
    scheduled_ = true;
    platform::Dispatch::main([this] {
      scheduled_ = false;
      startDue();
    });
  }

  static bool stillWanted(const Request& r) {
    return r.cell && r.cell->representedAssetIdentifier == r.record->imageName;
  }

  void startDue() {
    QList<Request> later;
    for (Request& r : waiting_) {
      if (!stillWanted(r)) continue;
      // The picture may have come in since the request was made, for instance for the same record
      // on another page, and then no read is needed.
      if (const std::optional<QImage> thumb = thumbnails().value(r.key)) {
        r.cell->setThumbnail(r.record->imageName, *thumb);
        continue;
      }
      if (isOnScreen(r.cell))
        start(r, true);
      else
        later.append(std::move(r));
    }
    waiting_.clear();
    // Off-screen requests go back to waiting while on-screen reads run. They are sorted again on
    // the next pass, so a cell scrolled into view meanwhile is then read as an on-screen one.
    if (onScreenReading_ > 0) {
      waiting_ = std::move(later);
      return;
    }
    for (const Request& r : std::as_const(later)) start(r, false);
  }

  void start(const Request& r, bool onScreen) {
    if (onScreen) ++onScreenReading_;
    // The value at the start of the read. reset raises generation_, so an older read returns
    // before it can fill the cache or bring down a counter that has been set back to zero.
    const quint64 generation = generation_;
    ImageHistoryManager::shared().loadThumbnail(
        r.record, r.side, nullptr,
        [this, onScreen, generation, cell = r.cell, name = r.record->imageName, key = r.key,
         ratio = r.ratio](const std::optional<QImage>& picture) {
          if (generation != generation_) return;
          if (picture) {
            QImage thumb = *picture;
            // Tells Qt how dense the picture is, so 330 pixels at ratio 3 are drawn 110 wide
            // instead of 330.
            thumb.setDevicePixelRatio(ratio);
            thumbnails().insert(thumb, key);
            if (cell) cell->setThumbnail(name, thumb);
          }
          // A read without a picture counts down too, or the waiting requests would never start.
          // Off-screen reads leave the counter alone, as they were not added to it.
          if (onScreen && --onScreenReading_ == 0 && !waiting_.isEmpty()) schedule();
        });
  }

  QList<Request> waiting_;
  int onScreenReading_ = 0;
  bool scheduled_ = false;
  quint64 generation_ = 0;
};

}  // namespace

void HistoryViewController::dropThumbnailsForTesting() {
  // The two steps belong together: with only the cache replaced, a read still running would put
  // its picture into the new one.
  thumbnails() = LRUCache<QImage>(kThumbnailCapacity);
  ThumbnailRequests::shared().reset();
}

void HistoryViewController::showThumbnail(HistoryPhotoCell* cell, const std::shared_ptr<ImageHistory>& record) {
  const QString name = record->imageName;
  const qreal ratio = cell->devicePixelRatioF();
  // Rounded up to whole pixels so the thumbnail is not smaller than the cell, and kept at 1 or
  // more for a cell without width.
  const int side = std::max(1, int(std::ceil(itemSize.width() * ratio)));
  const QString key = thumbnailKey(name, side);
  if (const std::optional<QImage> thumb = thumbnails().value(key)) {
    cell->setThumbnail(name, *thumb);
    return;
  }
  ThumbnailRequests::shared().ask({cell, record, key, side, ratio});
}

platform::CollectionReusableView* HistoryViewController::viewForSupplementaryElementOfKind(
    platform::CollectionView* cv, const QString& kind, const platform::IndexPath& ip) {
  if (kind == platform::kElementKindSectionHeader) {
    auto* header = dynamic_cast<SettingsHeaderReusableView*>(
        cv->dequeueReusableSupplementaryView(kind, kHeaderIdentifier, ip));
    if (header && ip.section >= 0 && ip.section < sectionDatas_.size()) {
      header->tvTitle()->setText(sectionDatas_[ip.section].dateString);
      return header;
    }
  }
  // Other kinds, and sections that no longer exist, get the plain view. It is asked for under the
  // header kind because that is the one it is registered for.
  return cv->dequeueReusableSupplementaryView(platform::kElementKindSectionHeader, kPlainIdentifier, ip);
}

void HistoryViewController::didSelectItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) {
  const std::shared_ptr<ImageHistory> r = record(ip);
  if (!r) return;
  HistoryViewControllerDelegate* d = delegate();
  if (d && d->isEditMode()) {
    // The flag sits on the shared record, so the mark also shows on the other pages. The tapped
    // cell is reloaded here, and checkEnable then redraws every grid and updates the buttons.
    r->isSelected = !r->isSelected.value_or(false);
    cv->reloadItems({ip});
    d->checkEnable();
    return;
  }
  // The page is only a view inside a pager cell and is not pushed itself, so the navigation
  // controller is found through the window's top screen. If any link is missing the tap does
  // nothing.
  platform::Window* window = currentWindow();
  platform::ViewController* root = window ? window->rootViewController() : nullptr;
  platform::ViewController* top = root ? topViewController(root) : nullptr;
  platform::NavigationController* nav = top ? top->navigationController() : nullptr;
  if (!nav) return;
  auto* detail = new HistoryImageDetailViewController(r);
  detail->onDeleteHandler = reloadAllPages();
  nav->pushViewController(detail, true);
}
