/*
 * Runs the chat screen: a table of messages, an input bar that follows the keyboard, and buttons
 * to close the chat and to empty it. Text from the bar or from a guide cell goes to the view
 * model, which owns the messages and calls back when the list or its last message changes; the
 * table then reloads or refreshes one row. The positions of the table and the bar come from two
 * offsets, tableBottom_ and editBottom_, measured from the bottom of the view. Keyboard notices
 * change these offsets inside an animation, and layoutViews() turns them into frames. Most
 * handlers return early while the views are not built.
 */
#include "Module/ChatBot/ChatBotViewController.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "Common/View/Theme.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/TaskTime.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsStore.h"
#include "Module/ChatBot/View/ChatBotMessageCells.h"
#include "Module/ChatBot/View/ChatImages.h"
#include "Module/Index/IndexViewController.h"
#include "QN/QNMediationMgr.h"
#include "Common/Extension/ZTTextView.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewListLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// The bar's height without the extra strip at the bottom of the screen, which is added wherever
// the offsets are worked out.
constexpr qreal kEditBarHeight = 100;
constexpr qreal kHeaderHeight = 98;
const QString kChatClickScene = QStringLiteral("chat_click");

// The stored gender's key ("gender_index", -1 for none); empty without a gender.
QString savedGenderKey() {
  static const QString keys[] = {QStringLiteral("male"), QStringLiteral("female"), QStringLiteral("nonBinary"),
                                 QStringLiteral("perfer_not_to_say")};
  const qint64 raw = UtilsStore::getInt(QStringLiteral("gender_index"), -1);
  // The range test keeps the index within the four keys: 2 gives "nonBinary", while -1 or 4 gives
  // an empty string.
  return raw >= 0 && raw < 4 ? keys[raw] : QString();
}

// Turns the number in a keyboard notice into a curve. Numbers without a case of their own, 3 or 7
// for example, become Linear.
platform::ViewAnimation::Curve curveOf(int curve) {
  switch (curve) {
    case 0: return platform::ViewAnimation::Curve::EaseInOut;
    case 1: return platform::ViewAnimation::Curve::EaseIn;
    case 2: return platform::ViewAnimation::Curve::EaseOut;
    default: return platform::ViewAnimation::Curve::Linear;
  }
}

}  // namespace

ChatBotViewController::ChatBotViewController(QObject* parent) : ZTBaseViewController(parent) {
  setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  // Offsets are negative going up from the bottom edge. With an extra height of 34 the table ends
  // at -134, which leaves room for the bar.
  tableBottom_ = -(kEditBarHeight + UtilsStore::bottomExtraHeight());
}

ChatBotViewController::~ChatBotViewController() {
  // The observers capture this screen, so they are taken out before anything is torn down.
  platform::NotificationCenter::defaultCenter().removeObservers(this);
  // The view model goes first, while this screen is still whole: an answer in progress is
  // dropped with it.
  delete viewModel_;
  viewModel_ = nullptr;
  if (indexVC) UtilsAd::showInter(kChatClickScene);
  // The chat's pictures are let go once its views have gone with it.
  platform::Dispatch::main([] { ChatImages::releaseUnused(); });
}

ChatBotViewModel* ChatBotViewController::viewModel() {
  if (!viewModel_) {
    // The screen is the parent, but the destructor still deletes the model by hand: QObject would
    // delete its children only after this class's own members are gone.
    viewModel_ = new ChatBotViewModel(this);
    viewModel_->delegate = this;
  }
  return viewModel_;
}

// Used both to register the cells and to dequeue them, so the two cannot drift apart. The guide's
// name is also the answer for a value without a case.
QString ChatBotViewController::cellIdentifier(MessageType type) {
  switch (type) {
    case MessageType::user: return QStringLiteral("ChatBotSendMessageTableViewCell");
    case MessageType::bot: return QStringLiteral("ChatBotReciveMessageTableViewCell");
    case MessageType::guide: break;
  }
  return QStringLiteral("ChatBotGuideMessageTableViewCell");
}

void ChatBotViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();

  bgImageView_ = new platform::ImageView(v);
  bgImageView_->setImage(ChatImages::named(QStringLiteral("chatBg")));

  titleLabel_ = new QLabel(v);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setFont(Theme::font(Theme::kBlack, 28));
  titleLabel_->setTextFormat(Qt::RichText);
  // The title is HTML, so the translated word is escaped before it goes in. Passing the three
  // values in one arg() call also keeps a percent sign in the translation from being taken for a
  // placeholder.
  titleLabel_->setText(QStringLiteral("<span style=\"color:%1\">%2 </span><span style=\"color:%3\">AI</span>")
                           .arg(Theme::textColor().name(), localized(QStringLiteral("chat")).toHtmlEscaped(),
                                Theme::themeGreen().name()));

  closeBtn_ = new platform::Button(v);
  closeBtn_->setObjectName(QStringLiteral("closeBtn"));
  closeBtn_->setImage(ChatImages::named(QStringLiteral("closeCircular")));
  connect(closeBtn_, &platform::Button::clicked, this, &ChatBotViewController::onClose);

  deleteButton_ = new platform::Button(v);
  deleteButton_->setObjectName(QStringLiteral("deleteButton"));
  deleteButton_->setImage(ChatImages::named(QStringLiteral("chatDelete")));
  connect(deleteButton_, &platform::Button::clicked, this, &ChatBotViewController::onDelete);

  auto* layout = new platform::CollectionViewListLayout;
  layout->setEstimatedRowHeight(87);
  tableView_ = new platform::CollectionView(layout, v);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setAutoFillBackground(false);
  // The class registered for a type must be the one the rest of the screen casts to:
  // lastMessageDidChange() looks for the bot's cell and cellForItemAt() for the guide's.
  tableView_->registerCell<ChatBotSendMessageTableViewCell>(cellIdentifier(MessageType::user));
  tableView_->registerCell<ChatBotReciveMessageTableViewCell>(cellIdentifier(MessageType::bot));
  tableView_->registerCell<ChatBotGuideMessageTableViewCell>(cellIdentifier(MessageType::guide));
  auto* header = new ChatBotHeaderView;
  header->resize(v->width(), int(kHeaderHeight));
  tableView_->setHeaderView(header);

  editView_ = new ChatEditView(v);
  editView_->delegate = this;

  // The keyboard, and a tap anywhere on the view that puts it away.
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(platform::Notifications::kKeyboardWillShow,
                     [this](const platform::Notification& n) { handleKeyboardWillShow(n); }, this);
  center.addObserver(platform::Notifications::kKeyboardWillHide,
                     [this](const platform::Notification& n) { handleKeyboardWillHide(n); }, this);
  // The filter sits on the application because one on the view would miss mouse events delivered
  // to its children. It therefore sees the events of every widget, and eventFilter() has to sort
  // out those of this screen.
  qApp->installEventFilter(this);

  // With no message or a single one, the delete button stays hidden.
  deleteButton_->setHidden(viewModel()->messageList.size() < 2);
  // Comes after the cells are registered, since from here on the table may ask for rows.
  tableView_->setDataSource(this);

  UtilsAd::showInter(kChatClickScene);
  FeatureLog::log(FeatureEvent::chatbot, FeatureAction::show,
                  {{QStringLiteral("user_gender"), savedGenderKey()},
                   {QStringLiteral("user_occupation"), UtilsStore::getString(QStringLiteral("occupation"), QString())}});
  // onClose() measures the length of the visit from this moment.
  TaskTime::taskStartTime() = TaskTime::now();
  layoutViews();
}

void ChatBotViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  layoutViews();
}

void ChatBotViewController::layoutViews() {
  QWidget* v = view();
  // The offsets can be set and a layout can run before viewDidLoad() has made the table.
  if (!tableView_) return;
  const int w = v->width(), h = v->height();
  const QSize bg = bgImageView_->sizeHint();
  bgImageView_->setGeometry(0, 0, w, bg.height());
  const QSize title = titleLabel_->sizeHint();
  titleLabel_->setGeometry(20, 65, std::min(title.width(), std::max(0, w - 20)), title.height());
  const int titleCentre = 65 + title.height() / 2;
  // Both buttons are centred on the title's middle. For a title 34 high the middle is at 82, so
  // this button runs from 62 to 102.
  closeBtn_->setGeometry(w - 8 - 40, titleCentre - 20, 40, 40);
  const QSize del = deleteButton_->sizeHint();
  deleteButton_->setGeometry(closeBtn_->x() - 17 - del.width(), titleCentre - del.height() / 2, del.width(),
                             del.height());
  if (QWidget* header = tableView_->headerView(); header && header->width() != w) header->resize(w, int(kHeaderHeight));
  const int tableTop = 65 + title.height() + 15;
  // With a height of 844 and 34 extra, the table ends at 844 - 134 = 710 and the bar fills 710 to
  // 844. Raised by 300, the offsets are -300 and -434: the bar runs from 410 to 544 and is still
  // 134 high.
  const int tableBottom = h + int(tableBottom_);
  platform::setViewFrame(tableView_, QRect(0, tableTop, w, std::max(0, tableBottom - tableTop)));
  platform::setViewFrame(editView_, QRect(0, tableBottom, w, std::max(0, h + int(editBottom_) - tableBottom)));
  // The screen's own layout shows the newest row; the table's passes while text streams
  // do not come here.
  scrollToLastRow(false);
}

void ChatBotViewController::scrollToLastRow(bool animated) {
  if (!tableView_) return;
  const int rows = tableView_->numberOfItemsInSection(0);
  // An empty table has no last row to scroll to; the index would be -1.
  if (rows <= 0) return;
  tableView_->scrollToItem({0, rows - 1}, platform::CollectionView::ScrollBottom, animated);
}

// ---- Rows ----------------------------------------------------------------------------

int ChatBotViewController::numberOfItemsInSection(platform::CollectionView*, int) {
  return int(viewModel()->messageList.size());
}

platform::CollectionViewCell* ChatBotViewController::cellForItemAt(platform::CollectionView* collectionView,
                                                                   const platform::IndexPath& indexPath) {
  // value() gives a null pointer for an index outside the list instead of failing; the row then
  // uses the bot's cell.
  const std::shared_ptr<ChatBotMessageModel> message = viewModel()->messageList.value(indexPath.item);
  const MessageType type = message ? message->type : MessageType::bot;
  platform::CollectionViewCell* dequeued = collectionView->dequeueReusableCell(cellIdentifier(type), indexPath);
  auto* cell = dynamic_cast<ChatBotBaseTableViewCell*>(dequeued);
  // A cell of another class cannot be configured, but the table still needs one, so it goes back
  // as it is.
  if (!cell) return dequeued;
  cell->configure(message);
  if (auto* guide = dynamic_cast<ChatBotGuideMessageTableViewCell*>(cell)) {
    guide->didSendMsg = platform::bound(this, [this](const QString& text) { viewModel()->send(text); });
  }
  return cell;
}

// ---- The view model and the input bar -------------------------------------------------

void ChatBotViewController::editViewDidSend(const QString& text) { viewModel()->send(text); }

void ChatBotViewController::showLoading() {
  // The bar is the last of the views to be made, so once it exists the delete button and the table
  // do too.
  if (!editView_) return;
  editView_->isEnabled = false;
  editView_->sendButton()->setEnabled(false);
  // Locked as well, so that the button cannot open the delete question while an answer is loading.
  deleteButton_->setEnabled(false);
}

void ChatBotViewController::hideLoading() {
  if (!editView_) return;
  editView_->isEnabled = true;
  // Sending comes back only if there is text to send, whereas deleting comes back in any case.
  editView_->sendButton()->setEnabled(!editView_->committedText().isEmpty());
  deleteButton_->setEnabled(true);
  tableView_->reloadData();
}

void ChatBotViewController::messageListDidChange() {
  if (!tableView_) return;
  // Brings back the button that onDelete() or a short list had hidden.
  deleteButton_->show();
  // Reloads before scrolling, so that the last row is the newest message.
  tableView_->reloadData();
  scrollToLastRow(false);
}

void ChatBotViewController::lastMessageDidChange() {
  if (!tableView_) return;
  const platform::IndexPath last{0, int(viewModel()->messageList.size()) - 1};
  // Stops when the last row is out of sight: someone who has scrolled up to read is not pulled
  // down by text still arriving. An empty list gives -1 and stops here too.
  if (last.item < 0 || !tableView_->indexPathsForVisibleItems().contains(last)) return;
  // The cast gives null when the last row is not a bot message; the row is then measured again
  // without being filled.
  auto* cell = dynamic_cast<ChatBotReciveMessageTableViewCell*>(tableView_->cellForItem(last));
  if (cell && viewModel()->currentModel) cell->configure(viewModel()->currentModel);
  // Longer text can make the row taller, so it is measured before the scroll, which would
  // otherwise aim at the old bottom edge.
  tableView_->remeasureItem(last);
  tableView_->scrollToItem(last, platform::CollectionView::ScrollBottom, false);
}

// ---- Actions -------------------------------------------------------------------------

void ChatBotViewController::onClose() {
  dismiss(true);
  TaskTime::taskEndTime() = TaskTime::now();
  // The difference is logged as milliseconds: a start at 1000 and an end at 4500 give "3500ms".
  const qint64 ms = TaskTime::taskEndTime() - TaskTime::taskStartTime();
  FeatureLog::log(FeatureEvent::chatbot_close, FeatureAction::click,
                  {{QStringLiteral("user_ask_count"), QString::number(viewModel()->askCount)},
                   {QStringLiteral("duration"), QString::number(ms) + QStringLiteral("ms")}});
}

void ChatBotViewController::onDelete() {
  auto* alert = new platform::AlertController(localized(QStringLiteral("chat_delete_title")),
                                              localized(QStringLiteral("chat_delete_message")));
  alert->addAction({localized(QStringLiteral("cancel")), platform::AlertActionStyle::Cancel, {}});
  alert->addAction({localized(QStringLiteral("delete")), platform::AlertActionStyle::Default,
                    platform::bound(this, [this] {
                      viewModel()->messageList.clear();
                      // Saved after the list is cleared, so that what is stored is the empty list.
                      viewModel()->saveStore();
                      tableView_->reloadData();
                      deleteButton_->hide();
                    })});
  present(alert, true);
}

bool ChatBotViewController::eventFilter(QObject* watched, QEvent* e) {
  // Presses and releases are enough to tell a tap; everything else passes straight through.
  if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
    return ZTBaseViewController::eventFilter(watched, e);
  auto* target = qobject_cast<QWidget*>(watched);
  // Asks first whether the view is loaded, so that a mouse event elsewhere in the application does
  // not cause it to load.
  QWidget* v = isViewLoaded() ? view() : nullptr;
  const auto* mouse = static_cast<QMouseEvent*>(e);
  // Lets through what does not concern this screen: other widgets, other buttons, and the input
  // bar itself, where a tap must not take the focus from the text.
  if (!target || !v || mouse->button() != Qt::LeftButton || !(target == v || v->isAncestorOf(target)) ||
      (editView_ && (target == editView_ || editView_->isAncestorOf(target))))
    return ZTBaseViewController::eventFilter(watched, e);
  // A press travels up through the widgets that ignore it: count it once.
  if (e->type() == QEvent::MouseButtonPress) {
    // The same press reaches each parent at the same global position, so a repeat at that point
    // leaves the recorded start alone.
    if (!pressed_ || mouse->globalPosition() != pressAt_) {
      pressed_ = true;
      pressAt_ = mouse->globalPosition();
    }
  } else if (pressed_) {
    // Cleared at the first release, so the same release passed on to a parent is not a second tap.
    // Moving by 3 and 4 gives a length of 7, which is a tap where the drag distance is 10.
    pressed_ = false;
    // A drag scrolls the list; only a tap puts the keyboard away.
    if ((mouse->globalPosition() - pressAt_).manhattanLength() < QApplication::startDragDistance()) handleTap();
  }
  // The event is always passed on, so buttons and scrolling work as they would without the filter.
  return ZTBaseViewController::eventFilter(watched, e);
}

void ChatBotViewController::handleTap() {
  QWidget* focus = QApplication::focusWidget();
  // Focus held outside this view, in an alert for example, is left alone.
  if (focus && view()->isAncestorOf(focus)) focus->clearFocus();
}

// ---- The keyboard --------------------------------------------------------------------

void ChatBotViewController::handleKeyboardWillShow(const platform::Notification& notification) {
  // A keyboard raised for some other field does not move this bar.
  if (!editView_ || !editView_->textView()->hasFocus() || notification.userInfo.isEmpty()) return;
  const QVariant frame = notification.userInfo.value(platform::Notifications::kKeyboardFrameEndUserInfoKey);
  // Without a real rectangle there is no position to move to, so the bar stays where it is.
  if (!frame.canConvert<QRectF>() || frame.typeId() != QMetaType::QRectF) return;
  const QVariant duration = notification.userInfo.value(platform::Notifications::kKeyboardAnimationDurationUserInfoKey);
  const QVariant curve = notification.userInfo.value(platform::Notifications::kKeyboardAnimationCurveUserInfoKey);
  QWidget* v = view();
  // A view that is its own window has no outer window to map from; with keyboardY empty,
  // moveWithKeyboard() uses the resting offsets.
  if (v->window() == v) {
    keyboardY.reset();
  } else {
    keyboardY = v->mapFrom(v->window(), frame.toRectF().topLeft()).y();
  }
  // A notice that lacks these values gets 0.3 and curve 1, which is EaseIn.
  moveWithKeyboard(duration.isValid() ? duration.toDouble() : 0.3, curve.isValid() ? curve.toInt() : 1);
}

void ChatBotViewController::handleKeyboardWillHide(const platform::Notification& notification) {
  // A keyboard that moved the bar brings it back even when the text view has already
  // lost the focus (a tap put the keyboard away), so the bar never stays up.
  if (!editView_ || (!editView_->textView()->hasFocus() && !keyboardY)) return;
  const QVariant duration = notification.userInfo.value(platform::Notifications::kKeyboardAnimationDurationUserInfoKey);
  const QVariant curve = notification.userInfo.value(platform::Notifications::kKeyboardAnimationCurveUserInfoKey);
  if (!duration.isValid() || !curve.isValid()) return;
  // Emptied before the move, because an empty keyboardY is what sends moveWithKeyboard() to the
  // resting offsets.
  keyboardY.reset();
  moveWithKeyboard(duration.toDouble(), curve.toInt());
}

// Both offsets change before the one layout, so the bar's height, which is their difference, never
// passes through a wrong value.
void ChatBotViewController::setBottomOffsets(qreal edit, qreal table) {
  editBottom_ = edit;
  tableBottom_ = table;
  layoutViews();
}

void ChatBotViewController::moveWithKeyboard(double duration, int curve) {
  const qreal extra = UtilsStore::bottomExtraHeight();
  // Once the move is over, the newest message is scrolled into the space that is left.
  auto completion = platform::bound(this, [this](bool) { scrollToLastRow(true); });
  if (!keyboardY) {
    platform::ViewAnimation::animate(
        duration, [this, extra] { setBottomOffsets(0, -(kEditBarHeight + extra)); }, completion, curveOf(curve));
    return;
  }
  // QRect's bottom() is one less than the true edge, hence the + 1. With the edge at 844, the
  // keyboard's top at 508 and 34 extra, d is -302: the bar ends at 542, its extra strip lies
  // behind the keyboard, and its upper 100 end exactly at 508.
  const qreal d = *keyboardY - (view()->geometry().bottom() + 1) + extra;
  // The keyboard reaches no higher than the extra strip, so nothing has to move; the scroll to the
  // last row still happens.
  if (d >= 0) {
    completion(true);
    return;
  }
  platform::ViewAnimation::animate(
      duration, [this, d, extra] { setBottomOffsets(d, d - kEditBarHeight - extra); }, completion, curveOf(curve));
}
