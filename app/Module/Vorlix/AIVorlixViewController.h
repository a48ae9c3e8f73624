#pragma once
// The tool tab of the main screen: the service's tool list in two sections, the tools this
// application runs (each opens its screen) and the tools still to come (each with a vote).
// Every card loops its demo. The list is the stored answer at once, then the service's;
// a pull asks again. Votes live in memory only and reach the outside only as events.

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "API/VorlixTools.h"
#include "Common/Controller/ZTBaseViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/RefreshControl.h"

class QLabel;
namespace platform {
class Button;
class ImageView;
}  // namespace platform

class AIVorlixViewController : public ZTBaseViewController,
                               public platform::CollectionViewDataSource,
                               public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  static constexpr qreal kVoteHeaderHeight = 59;

  explicit AIVorlixViewController(QObject* parent = nullptr);
  ~AIVorlixViewController() override;

  // Section 0: the tools that run here; section 1: the others. Both in the service's order.
  QList<VorlixTool> surpportList;
  QList<VorlixTool> disableList;
  // Ids of the coming-soon tools the user has voted for.
  QSet<QString> speedFeatureSet;

  QLabel* titleLabel() const { return titleLabel_; }
  platform::ImageView* bgImageView() const { return bgImageView_; }
  platform::Button* settingsButton() const { return settingsButton_; }
  platform::CollectionView* tableView() const { return tableView_; }
  // Owned by the table once attached.
  platform::RefreshControl* refreshControl() const { return refreshControl_; }

  // Asks for the tool list again (the pull's action).
  void onRefresh();
  // Pushes the settings.
  void onSettings();
  // The tool-list request's answer: the stored one, or the service's (none on failure).
  void onVorlixTools(const std::optional<VorlixTools>& tools);
  // A coming-soon card's vote control was tapped: records or withdraws the vote.
  void onSpeedUp(const VorlixTool& tool);
  // A row was selected: a supported tool opens its screen.
  void openTool(const platform::IndexPath& indexPath);

  // "age" and "gender" of the tool events, from the stored profile ("" when unset).
  static QVariantMap profileParameters();

  // The table's data source and delegate.
  int numberOfSections(platform::CollectionView*) override { return 2; }
  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  platform::CollectionReusableView* viewForSupplementaryElementOfKind(platform::CollectionView* collectionView,
                                                                      const QString& kind,
                                                                      const platform::IndexPath& indexPath) override;
  std::optional<QSizeF> referenceSizeForHeaderInSection(platform::CollectionView*, platform::CollectionViewLayout*,
                                                        int section) override;
  void didSelectItemAt(platform::CollectionView*, const platform::IndexPath& indexPath) override;

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void requestTools();
  void layoutViews();
  void endRefreshing();

  QLabel* titleLabel_ = nullptr;
  platform::ImageView* bgImageView_ = nullptr;
  platform::Button* settingsButton_ = nullptr;
  platform::CollectionView* tableView_ = nullptr;
  QPointer<platform::RefreshControl> refreshControl_;
};

// The header of the coming-soon section: the invitation to vote, centred.
class VorlixVoteHeaderView : public platform::CollectionReusableView {
  Q_OBJECT
 public:
  explicit VorlixVoteHeaderView(QWidget* parent = nullptr);
  QLabel* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* titleLabel_ = nullptr;
};
