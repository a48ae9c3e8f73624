/*
 * Shows a sheet at the bottom of the screen that copies the shared items or saves the shared
 * picture as a PNG. present() makes a controller, whose constructor picks the picture and whose
 * loadView() builds the widgets. The buttons lead to copy(), saveImage() or cancel(), and a
 * completed answer ends in finish(), which sets answered_ and dismisses the sheet; a save that is
 * abandoned or fails leaves it open. Widgets are found again by object name, so the names set in
 * loadView() must match the lookups.
 */
#include "platform/services/ShareSheet.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <atomic>

#include "platform/foundation/DurableFile.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/Toast.h"

namespace platform {

namespace {

// Not owned: whoever installs a sheet must keep it alive until it is replaced or set back to null.
// Null selects the built-in service.
std::atomic<ShareSheet*> g_installed{nullptr};
// When empty, the real file dialog is used. A provider returns the chosen path, or an empty string
// for a cancelled choice.
ShareSheetController::SaveLocationProvider g_saveLocation;

const QColor kBackdrop(0, 0, 0, 90);
const QColor kPanel(28, 28, 30);
const QColor kText(255, 255, 255);
const QColor kSecondaryText(235, 235, 245, 153);
const QColor kError(255, 69, 58);
// In logical pixels; loadView() multiplies it by the device pixel ratio.
constexpr int kThumbnail = 72;

QString systemSaveLocation(QWidget* over, const QString& suggested) {
  std::unique_ptr<QFileDialog> dialog = ShareSheetController::saveDialog(over, suggested);
  // exec() runs its own event loop and returns only once the dialog is closed. Both a cancelled
  // dialog and an empty selection give an empty path, which saveImage() treats as a change of
  // mind.
  if (dialog->exec() != QDialog::Accepted) return {};
  return dialog->selectedFiles().value(0);
}

QLabel* plainLabel(const QString& text, int pixelSize, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Keeps shared text that contains tags as it was written; a label would otherwise detect and
  // render rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  label->setFont(f);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  // A hidden label takes no room in the layout, so missing text leaves no gap of its own, and the
  // error label starts out this way.
  label->setVisible(!text.isEmpty());
  return label;
}

QPushButton* choiceButton(const QString& title, bool strong, QWidget* parent) {
  auto* b = new QPushButton(title, parent);
  b->setFixedHeight(50);
  b->setCursor(Qt::PointingHandCursor);
  // The strong button stands out by weight, not by brightness: its background alpha is 20 against
  // 30, its font weight 600 against 400.
  b->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,%1); color: white; border: none;"
                                  " border-radius: 12px; font-size: 17px; font-weight: %2; }"
                                  "QPushButton:pressed { background: rgba(255,255,255,60); }")
                       .arg(strong ? 20 : 30)
                       .arg(strong ? 600 : 400));
  return b;
}

// The backdrop and the panel at its bottom; a press on the backdrop cancels.
class ShareSheetView : public QWidget {
 public:
  explicit ShareSheetView(std::function<void()> onBackdrop) : onBackdrop_(std::move(onBackdrop)) {
    panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("shareSheetPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The stretch takes all the spare height and pushes the panel to the bottom edge.
    outer->addStretch(1);
    outer->addWidget(panel);
  }
  QWidget* panel = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kBackdrop);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = panel->geometry();
    QPainterPath path;
    // The panel ends at the view's lower edge, so the 20 extra pixels carry the 16-pixel lower
    // curves outside the view, where they are clipped.
    path.addRoundedRect(r.adjusted(0, 0, 0, 20), 16, 16);  // only the top corners show
    p.fillPath(path, kPanel);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // An accepted press does not travel on to the parent widget. Presses on the empty parts of the
    // panel are swallowed too, but do not cancel.
    e->accept();
    if (!panel->geometry().contains(e->position().toPoint()) && onBackdrop_) onBackdrop_();
  }

 private:
  std::function<void()> onBackdrop_;
};

}  // namespace

// ---- service ---------------------------------------------------------------------------

ShareSheet& ShareSheet::shared() {
  // The built-in service is constructed on the first call even when a test has installed its own.
  static ShareSheet own;
  ShareSheet* installed = g_installed.load();
  return installed ? *installed : own;
}

void ShareSheet::setSharedForTesting(ShareSheet* sheet) { g_installed.store(sheet); }

void ShareSheet::present(ViewController* presenter, const QList<ShareItem>& items, const ShareSheetTexts& texts) {
  if (!presenter) return;
  presenter->present(new ShareSheetController(items, texts), true);
}

// The presenter is ignored, so a share with a null presenter is recorded here, whereas the real
// service drops it.
void FakeShareSheet::present(ViewController*, const QList<ShareItem>& items, const ShareSheetTexts&) {
  record(QStringLiteral("share"));
  presented_.append(items);
}

// ---- the sheet ---------------------------------------------------------------------------

ShareSheetController::ShareSheetController(const QList<ShareItem>& items, const ShareSheetTexts& texts,
                                           QObject* parent)
    : ViewController(parent), items_(items), texts_(texts) {
  // The first picture that is not null wins; later ones are neither shown, copied nor saved.
  for (const ShareItem& item : items_)
    if (const QImage* image = std::get_if<QImage>(&item); image && !image->isNull() && image_.isNull())
      image_ = *image;
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void ShareSheetController::setSaveLocationProviderForTesting(SaveLocationProvider provider) {
  g_saveLocation = std::move(provider);
}

QString ShareSheetController::suggestedSavePath() {
  QString folder = PhotoLibrary::shared().folder();
  // Without a photo folder the suggestion falls back to the home directory.
  if (folder.isEmpty()) folder = QDir::homePath();
  return QDir(folder).filePath(QStringLiteral("Pellora.png"));
}

std::unique_ptr<QFileDialog> ShareSheetController::saveDialog(QWidget* over, const QString& suggested) {
  // Without a widget the dialog has no parent and skips the fitting to a window below.
  QWidget* window = over ? over->window() : nullptr;
  // Qt's own dialog on every desktop, so that it can be sized to the phone-sized window; it
  // opens in the folder of the suggested path (made when missing: a dialog asked for a
  // folder that does not exist opens in the working directory instead).
  const QString folder = QFileInfo(suggested).absolutePath();
  QDir().mkpath(folder);
  auto dialog = std::make_unique<QFileDialog>(window, QString(), folder, QStringLiteral("PNG (*.png)"));
  // The hiding below depends on this: the names looked up belong to the child widgets of Qt's own
  // dialog. A name that is not found is skipped.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setViewMode(QFileDialog::List);
  dialog->selectFile(QFileInfo(suggested).fileName());
  // What a narrow window has no room for: the places beside the files, the view switches
  // and the labels before the fields.
  for (const char* name : {"sidebar", "listModeButton", "detailModeButton", "lookInLabel", "fileNameLabel",
                           "fileTypeLabel"})
    if (auto* w = dialog->findChild<QWidget*>(QLatin1String(name))) w->hide();
  if (window) {
    // The area is the part of the window that lies on the usable screen. A fully visible 390 by
    // 844 window gives a dialog of 374 by 460, and one 400 high gives a height of 384. The lower
    // bound of zero keeps a tiny area from producing a negative size.
    QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (const QScreen* screen = window->screen()) area &= screen->availableGeometry();
    // Over the window, a little inside its edges, and never taller than it.
    const QSize size(std::max(0, area.width() - 16), std::min(std::max(0, area.height() - 16), 460));
    // Clears any explicit minimum size that could keep the dialog wider than the window.
    dialog->setMinimumSize(0, 0);
    dialog->resize(size);
    dialog->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  return dialog;
}

// Texts come before addresses whatever the order of the items: an address followed by "Hi" gives
// "Hi" on the first line and the address on the second. Empty items are skipped so that they add
// no blank lines.
QString ShareSheetController::sharedText() const {
  QStringList texts, addresses;
  for (const ShareItem& item : items_) {
    if (const QString* text = std::get_if<QString>(&item); text && !text->isEmpty()) texts << *text;
    if (const QUrl* url = std::get_if<QUrl>(&item); url && !url->isEmpty()) addresses << url->toString();
  }
  return (texts + addresses).join(QLatin1Char('\n'));
}

void ShareSheetController::loadView() {
  auto* v = new ShareSheetView([this] { cancel(); });
  auto* box = new QVBoxLayout(v->panel);
  box->setContentsMargins(16, 20, 16, 16);
  box->setSpacing(10);

  auto* preview = new QHBoxLayout;
  preview->setSpacing(12);
  if (hasImage()) {
    auto* thumbnail = new QLabel(v->panel);
    thumbnail->setObjectName(QStringLiteral("shareThumbnail"));
    thumbnail->setFixedSize(kThumbnail, kThumbnail);
    thumbnail->setAlignment(Qt::AlignCenter);
    const qreal dpr = v->devicePixelRatioF();
    // Scaled in device pixels to stay sharp: at a ratio of 2 the box is 144 pixels, so a 1000 by
    // 500 picture becomes 144 by 72. Setting the ratio on the result makes it draw at 72 by 36
    // logical pixels.
    QImage shown = image_.scaled(QSize(kThumbnail, kThumbnail) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(dpr);
    thumbnail->setPixmap(QPixmap::fromImage(shown));
    preview->addWidget(thumbnail, 0, Qt::AlignTop);
  }
  auto* words = new QVBoxLayout;
  words->setSpacing(4);
  QStringList texts, addresses;
  for (const ShareItem& item : items_) {
    if (const QString* text = std::get_if<QString>(&item)) texts << *text;
    if (const QUrl* url = std::get_if<QUrl>(&item)) addresses << url->toString();
  }
  words->addWidget(plainLabel(texts.join(QLatin1Char('\n')), 15, kText, v->panel));
  words->addWidget(plainLabel(addresses.join(QLatin1Char('\n')), 13, kSecondaryText, v->panel));
  words->addStretch(1);
  preview->addLayout(words, 1);
  box->addLayout(preview);

  // Empty and therefore hidden at first; saveImage() finds it by name to show why a save failed.
  auto* error = plainLabel(QString(), 13, kError, v->panel);
  error->setObjectName(QStringLiteral("shareError"));
  box->addWidget(error);

  auto* copyButton = choiceButton(texts_.copy, false, v->panel);
  copyButton->setObjectName(QStringLiteral("shareCopy"));
  connect(copyButton, &QPushButton::clicked, this, [this] { copy(); });
  box->addWidget(copyButton);
  if (hasImage()) {
    auto* saveButton = choiceButton(texts_.saveImage, false, v->panel);
    saveButton->setObjectName(QStringLiteral("shareSaveImage"));
    connect(saveButton, &QPushButton::clicked, this, [this] { saveImage(); });
    box->addWidget(saveButton);
  }
  box->addSpacing(6);
  auto* cancelButton = choiceButton(texts_.cancel, true, v->panel);
  cancelButton->setObjectName(QStringLiteral("shareCancel"));
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  box->addWidget(cancelButton);
  // Handed over last, when the panel is completely built.
  setView(v);
}

QAbstractButton* ShareSheetController::copyButton() {
  return view()->findChild<QAbstractButton*>(QStringLiteral("shareCopy"));
}
// Null when there is no picture, because loadView() then leaves this button out.
QAbstractButton* ShareSheetController::saveImageButton() {
  return view()->findChild<QAbstractButton*>(QStringLiteral("shareSaveImage"));
}
QAbstractButton* ShareSheetController::cancelButton() {
  return view()->findChild<QAbstractButton*>(QStringLiteral("shareCancel"));
}

QString ShareSheetController::errorText() const {
  const QWidget* v = viewIfLoaded();
  // Without a loaded view no error can have been shown, so the result is an empty string.
  const QLabel* error = v ? v->findChild<QLabel*>(QStringLiteral("shareError")) : nullptr;
  return error ? error->text() : QString();
}

void ShareSheetController::copy() {
  if (answered_) return;
  // One clipboard entry carries the text and the picture together, and the program that pastes
  // takes the form it can use. The clipboard takes ownership of the data object.
  auto* data = new QMimeData;
  data->setText(sharedText());
  if (hasImage()) data->setImageData(image_);
  QGuiApplication::clipboard()->setMimeData(data);
  finish(texts_.copied);
}

// Returns true only once the file has been written. Any other result leaves answered_ false, so
// the user can try again, copy or cancel.
bool ShareSheetController::saveImage() {
  if (answered_ || !hasImage()) return false;
  const QString suggested = suggestedSavePath();
  QString path = g_saveLocation ? g_saveLocation(viewIfLoaded(), suggested) : systemSaveLocation(viewIfLoaded(), suggested);
  if (path.isEmpty()) return false;  // the user changed their mind: the sheet stays
  // The case of the suffix does not matter: "a.PNG" is kept, "photo" becomes "photo.png" and
  // "a.jpg" becomes "a.jpg.png", since the content is PNG in any case.
  if (QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
    path += QStringLiteral(".png");

  // The picture is encoded in memory first, so a failed encoding never touches a file already at
  // that path.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QString why;
  if (!image_.save(&buffer, "PNG"))
    why = QStringLiteral("the picture could not be encoded");
  else
    DurableFile::replace(path, png, &why);
  // An empty reason is the only sign of success here, so every failing step has to fill it in.
  if (why.isEmpty()) {
    finish(texts_.saved);
    return true;
  }
  qWarning("share sheet: could not save the picture to %s: %s", qPrintable(path), qPrintable(why));
  if (QWidget* v = viewIfLoaded())
    if (auto* error = v->findChild<QLabel*>(QStringLiteral("shareError"))) {
      error->setText(QStringLiteral("Could not save the picture: ") + why);
      error->show();
    }
  return false;
}

// Reached from the button and from a press on the backdrop.
void ShareSheetController::cancel() {
  if (answered_) return;
  finish();
}

void ShareSheetController::finish(const QString& confirmation) {
  // Set before the animated dismissal, during which the buttons may still be pressed; copy(),
  // saveImage() and cancel() all return early once it is true. A cancelled sheet passes no
  // confirmation, so no toast appears.
  answered_ = true;
  // The confirmation belongs to the screen beneath, which the sheet uncovers as it goes.
  if (ViewController* beneath = presentingViewController(); beneath && !confirmation.isEmpty())
    Toast::makeToast(beneath->view(), confirmation);
  dismiss(true);
}

}  // namespace platform
