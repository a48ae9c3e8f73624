/*
 * Builds a page of radio buttons and a checkbox that edit the photo and camera statuses held by
 * MediaAuthorization. open() refreshes and raises the page that already exists, or else creates
 * one and records it in slot(). Clicks write to the store, and refresh() goes the other way,
 * copying the store into the controls. The page keeps no status of its own, so a change made
 * elsewhere shows only after the next refresh().
 */
#include "platform/ui/SettingsPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/ui/KeepOnTop.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// The QPointer turns null when the page is destroyed, so open() then builds a new page and
// current() returns null.
QPointer<SettingsPage>& slot() {
  static QPointer<SettingsPage> page;
  return page;
}

QLabel* plainLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Plain text keeps an app name that contains markup characters from being rendered as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  QFont f = l->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

}  // namespace

SettingsPage* SettingsPage::open() {
  if (SettingsPage* page = slot()) {
    page->refresh();
    page->raise();
    return page;
  }
  QWidget* host = Window::keyWindow();
  if (!host && !Window::windows().isEmpty()) host = Window::windows().last();
  auto* page = new SettingsPage(host);
  if (host) {
    page->setGeometry(host->rect());
    keepOnTop(page, TopLayer::Prompt);
  }
  else {
    page->resize(DeviceProfile::current().pointSize);
  }
  page->raise();
  page->show();
  slot() = page;
  return page;
}

SettingsPage* SettingsPage::current() { return slot(); }

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
  // Closing has to delete the page, because that is what empties slot().
  setAttribute(Qt::WA_DeleteOnClose);
  // A child widget does not paint its own background by default, so the host's content would show
  // through.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(242, 242, 247));
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::ButtonText, QColor(0, 122, 255));
  setPalette(pal);

  const QString app = Bundle::main().displayName().isEmpty() ? QStringLiteral("App") : Bundle::main().displayName();
  auto* layout = new QVBoxLayout(this);
  // The top margin clears the safe area: an inset of 47 gives 55.
  layout->setContentsMargins(16, DeviceProfile::current().safeArea.top() + 8, 16, 16);
  layout->setSpacing(10);

  auto* back = new QPushButton(QStringLiteral("\u2039 Settings"), this);
  back->setFlat(true);
  back->setCursor(Qt::PointingHandCursor);
  back_ = back;
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  layout->addWidget(back, 0, Qt::AlignLeft);
  layout->addWidget(plainLabel(app, 28, true, this));
  layout->addWidget(plainLabel(QStringLiteral("ALLOW %1 TO ACCESS").arg(app.toUpper()), 12, false, this));

  layout->addWidget(plainLabel(QStringLiteral("Photos"), 17, true, this));
  photos_ = new QButtonGroup(this);
  const struct {
    const char* text;
    AuthorizationStatus status;
  } choices[] = {{"None", AuthorizationStatus::Denied},
                 {"Selected Photos", AuthorizationStatus::Limited},
                 {"Full Access", AuthorizationStatus::Authorized}};
  for (const auto& c : choices) {
    auto* radio = new QRadioButton(QString::fromLatin1(c.text), this);
    // The status doubles as the button id, so the click handler can cast it back and refresh() can
    // compare it.
    photos_->addButton(radio, int(c.status));
    layout->addWidget(radio, 0, Qt::AlignLeft);
  }
  // idClicked fires for clicks but not for setChecked(), so refresh() does not write back to the
  // store.
  connect(photos_, &QButtonGroup::idClicked, this, [](int id) {
    MediaAuthorization::shared().setStatus(MediaKind::Photos, AuthorizationStatus(id));
  });

  camera_ = new QCheckBox(QStringLiteral("Camera"), this);
  connect(camera_, &QCheckBox::clicked, this, [](bool on) {
    MediaAuthorization::shared().setStatus(MediaKind::Camera,
                                           on ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
  });
  layout->addSpacing(8);
  layout->addWidget(camera_, 0, Qt::AlignLeft);
  layout->addStretch(1);
  // Runs last because it uses photos_ and camera_.
  refresh();
}

void SettingsPage::refresh() {
  const AuthorizationStatus photos = MediaAuthorization::shared().status(MediaKind::Photos);
  // Restricted access is set by whoever manages the device: the user cannot change it.
  const bool photosRestricted = photos == AuthorizationStatus::Restricted;
  for (QAbstractButton* b : photos_->buttons()) {
    b->setEnabled(!photosRestricted);
    // The group is exclusive, so checking the matching button clears the previous one. On a new
    // page a Restricted status matches no button and none is checked.
    b->setChecked(photos_->id(b) == int(photos));
  }
  const AuthorizationStatus camera = MediaAuthorization::shared().status(MediaKind::Camera);
  camera_->setEnabled(camera != AuthorizationStatus::Restricted);
  camera_->setChecked(camera == AuthorizationStatus::Authorized);
}

// Null for a status that has no button, such as Restricted.
QAbstractButton* SettingsPage::photoChoice(AuthorizationStatus status) const { return photos_->button(int(status)); }

}  // namespace platform
