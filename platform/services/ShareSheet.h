#pragma once
// The share sheet. There is no system share service on this machine, so the sheet is our
// own: a bottom panel showing what would be shared (the texts, the addresses and the
// picture) with three choices: copy (texts and addresses as text and the picture as image
// data, to the clipboard), save the picture (a save dialog that fits the window, opening in
// the photo library's folder, where the application saves its pictures; the PNG is written
// atomically; offered only with a picture) and cancel. A copy or a save is confirmed by a
// toast over the screen beneath, which the sheet uncovers as it goes. The labels of the choices and the
// confirmations come from the caller, in the application's language.

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <variant>

#include "platform/services/CallRecorder.h"
#include "platform/ui/ViewController.h"

class QAbstractButton;
class QFileDialog;
class QLabel;

namespace platform {

using ShareItem = std::variant<QUrl, QString, QImage>;

struct ShareSheetTexts {
  QString copy;
  QString saveImage;
  QString cancel;
  // The confirmations (none when empty).
  QString copied;
  QString saved;
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;

  static ShareSheet& shared();
  // Installs `sheet` (not owned); nullptr restores our own sheet.
  static void setSharedForTesting(ShareSheet* sheet);

  // Presents the sheet with `items`, in order, over `presenter`, animated. Main thread.
  virtual void present(ViewController* presenter, const QList<ShareItem>& items, const ShareSheetTexts& texts);
};

// Records each presentation's items and shows nothing.
class FakeShareSheet : public ShareSheet, public CallRecorder {
 public:
  void present(ViewController* presenter, const QList<ShareItem>& items, const ShareSheetTexts& texts) override;
  const QList<QList<ShareItem>>& presentedItems() const { return presented_; }

 private:
  QList<QList<ShareItem>> presented_;
};

// The sheet itself.
class ShareSheetController : public ViewController {
  Q_OBJECT
 public:
  ShareSheetController(const QList<ShareItem>& items, const ShareSheetTexts& texts, QObject* parent = nullptr);

  const QList<ShareItem>& items() const { return items_; }
  bool hasImage() const { return !image_.isNull(); }
  // What copy puts on the clipboard as text: the texts, then the addresses, one a line.
  QString sharedText() const;

  // The choices, as their buttons run them. Copy and a successful save dismiss the sheet;
  // a save that fails leaves it up with the reason shown.
  void copy();
  bool saveImage();
  void cancel();

  QAbstractButton* copyButton();
  QAbstractButton* saveImageButton();  // null without a picture
  QAbstractButton* cancelButton();
  QString errorText() const;

  // Where save asks the user to put the file (the platform's save dialog by default).
  // Returns the chosen path, empty when the user cancelled.
  using SaveLocationProvider = std::function<QString(QWidget* over, const QString& suggestedPath)>;
  static void setSaveLocationProviderForTesting(SaveLocationProvider provider);
  // The platform's save dialog as it is about to ask over `over` (tests).
  static std::unique_ptr<QFileDialog> saveDialog(QWidget* over, const QString& suggestedPath);
  // Where save suggests the file: "Pellora.png" in the photo library's folder.
  static QString suggestedSavePath();

 protected:
  void loadView() override;

 private:
  // Dismisses the sheet, confirming with `confirmation` over the screen beneath.
  void finish(const QString& confirmation = {});
  QList<ShareItem> items_;
  ShareSheetTexts texts_;
  QImage image_;
  bool answered_ = false;
};

}  // namespace platform
