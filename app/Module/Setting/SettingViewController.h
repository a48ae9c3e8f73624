#pragma once

#include <QPointer>
// The settings screen: one scrolling list of four sections, the profile card (gender and
// occupation), the photos row that opens the history, the rows of rating, sharing and
// feedback, and the foot with the terms, the privacy policy and the version. The close
// button pops it. Leaving it ends the occupation's editing, which stores and logs it.

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "Common/Controller/ZTBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/OwnedUntilParented.h"

class QLabel;

namespace platform {
class Button;
}

// One row of the lists: its icon (an asset name), its name (already localised) and an
// optional value shown in place of the arrow.
class SettingItemBean {
 public:
  SettingItemBean(QString image, QString name, QString sub = {})
      : image(std::move(image)), name(std::move(name)), sub(std::move(sub)) {}
  QString image;
  QString name;
  QString sub;
};

class SettingViewController : public ZTBaseViewController,
                              public platform::CollectionViewDataSource,
                              public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  enum class Section { profile, myPhotos, more, private_ };

  explicit SettingViewController(QObject* parent = nullptr);
  ~SettingViewController() override;

  const QList<Section>& sections() const { return sections_; }
  platform::CollectionView* collectionView();
  QLabel* tvTitle() const { return tvTitle_; }
  platform::Button* btClose() const { return btClose_; }
  // The rows of the `more` section, made on first use.
  const QList<SettingItemBean>& dataList();

  // The store application's page of this application: "itms-apps://", the host of the
  // store page setting, "/app/id" and the store id.
  static QUrl storeAppAddress();
  // Opens the store page when the system can open it; nothing otherwise.
  static void openStorePage();

  // Data source and flow-layout delegate.
  int numberOfSections(platform::CollectionView*) override;
  int numberOfItemsInSection(platform::CollectionView*, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;
  platform::CollectionReusableView* viewForSupplementaryElementOfKind(platform::CollectionView* cv, const QString& kind,
                                                                     const platform::IndexPath& ip) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                      const platform::IndexPath& ip) override;
  std::optional<QMarginsF> insetForSectionAt(platform::CollectionView*, platform::CollectionViewLayout*, int) override;
  std::optional<QSizeF> referenceSizeForHeaderInSection(platform::CollectionView*, platform::CollectionViewLayout*,
                                                        int section) override;
  void didSelectItemAt(platform::CollectionView*, const platform::IndexPath& ip) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  std::optional<Section> sectionAt(int index) const;
  QList<Section> sections_;
  platform::OwnedUntilParented<platform::CollectionView> collectionView_;
  // Made with the screen and adopted by its view when it loads; guarded because the view can go first
  // (a window torn down with the screen still in its stack).
  platform::OwnedUntilParented<QLabel> tvTitle_;
  platform::OwnedUntilParented<platform::Button> btClose_;
  std::optional<QList<SettingItemBean>> dataList_;
};
