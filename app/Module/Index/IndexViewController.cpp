#include "Module/Index/IndexViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/FavoritesManager.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/View/IndexTabBarView.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/ChatBot/ChatBotViewController.h"
#include "Module/Custom/CustomizeViewController.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "API/API.h"
#include "API/ArtTemplatesData.h"
#include "Module/Alert/SelectSizeAlert.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

IndexViewController::IndexViewController(QObject* parent) : ZTBaseViewController(parent) {}

QList<CategoryBean> IndexViewController::dataList() const {
  const auto& favorites = FavoritesManager::shared().list;
  if (favorites.isEmpty()) return netDataList;
  QList<ArtItemBean> items;
  items.reserve(favorites.size());
  // The favourite added last comes first.
  for (auto it = favorites.crbegin(); it != favorites.crend(); ++it) {
    if (!*it) continue;
    ArtItemBean item;
    item.id = (*it)->templateID;
    item.cover_url = (*it)->cover_url;
    item.image_url = (*it)->image_url;
    item.categoryID = (*it)->categoryID;
    items.append(item);
  }
  CategoryBean category;
  category.id = QStringLiteral("favorites");
  category.title = localized(QStringLiteral("favorites"));
  category.items = items;
  QList<CategoryBean> list;
  list.reserve(netDataList.size() + 1);
  list.append(category);
  list.append(netDataList);
  return list;
}

void IndexViewController::openChat() {
  auto* nav = new ZTNavgationViewController(new ChatBotViewController());
  nav->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  nav->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  present(nav, true);
}

QPointer<IndexViewController> indexVC;

void IndexViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  indexVC = this;
  auto* layout = new QVBoxLayout(view());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Theme::makeLabel(QStringLiteral("Pellora"), Theme::font(Theme::kBold, 28), view()), 1);
  // Until the home feed exists, the flows are reached from here.
  entries_ = new QVBoxLayout;
  entries_->setContentsMargins(20, 0, 20, 20);
  entries_->setSpacing(12);
  layout->addLayout(entries_);
  addEntry(QStringLiteral("customize"), [this] { pushFlow(new CustomizeViewController); });
  addEntry(QStringLiteral("baby_face_generator"), [this] { pushFlow(new BabyFaceViewController); });
  addEntry(QStringLiteral("ai_age_changer"), [this] { pushFlow(new AIAgeChangerViewController); });
  addEntry(QStringLiteral("select_photo"), [this] { openFirstTemplate(); })->setEnabled(false);
  loadFirstTemplate();
  tabBarView_ = new IndexTabBarView(view());
  tabBarView_->setFixedHeight(tabBarView_->sizeHint().height());
  tabBarView_->clickTabHandler = [this](int tag) {
    if (tag == IndexTabBarView::Chat) openChat();
  };
  layout->addWidget(tabBarView_);
}

platform::Button* IndexViewController::addEntry(const QString& key, std::function<void()> action) {
  auto* button = makeTextButton(localized(key), Theme::font(Theme::kBold, 20), Theme::textColor());
  button->setObjectName(key);
  button->setParent(view());
  button->setMinimumHeight(48);
  connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
  entries_->addWidget(button);
  return button;
}

platform::Button* IndexViewController::entryButton(const QString& key) const {
  auto* v = viewIfLoaded();
  return v ? v->findChild<platform::Button*>(key, Qt::FindDirectChildrenOnly) : nullptr;
}

void IndexViewController::pushFlow(platform::ViewController* flow) {
  if (auto* nav = navigationController()) {
    nav->pushViewController(flow, true);
  } else {
    delete flow;
  }
}

void IndexViewController::loadFirstTemplate() {
  QPointer<IndexViewController> self(this);
  API::postBean<ArtTemplatesData>(
      API::art_list, {}, true, this, [self](bool, std::optional<ArtTemplatesData> data, const QString&) {
        if (!self || self->firstTemplate_ || !data || !data->lists) return;
        for (const CategoryBean& category : *data->lists) {
          if (!category.items || category.items->isEmpty()) continue;
          self->firstTemplate_ = category.items->first();
          break;
        }
        if (!self->firstTemplate_) return;
        if (platform::Button* entry = self->entryButton(QStringLiteral("select_photo"))) entry->setEnabled(true);
      });
}

void IndexViewController::openFirstTemplate() {
  if (!firstTemplate_) return;
  QPointer<IndexViewController> self(this);
  SelectSizeAlert::showOnKeyWindow([self](SizeType size) {
    if (!self || !self->firstTemplate_) return;
    auto* vc = new SelectPhotoViewController;
    vc->artItemBean = self->firstTemplate_;
    vc->size = size;
    self->pushFlow(vc);
  });
}
