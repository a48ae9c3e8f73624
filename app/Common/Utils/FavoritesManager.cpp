/*
 * Keeps a list of favourites in memory and mirrors it to one JSON file. The constructor fills the
 * list from the file; adding and removing change the list first and then save it whole, so a
 * listener to the notification finds the new state in memory. A save that fails leaves memory
 * ahead of the file until a later save succeeds.
 */
#include "Common/Utils/FavoritesManager.h"

#include <QDir>

#include "Common/Utils/ReferenceDate.h"
#include "Common/Utils/StoreFile.h"
#include "Common/Utils/StoreFolder.h"
#include "Core/DebugLog.h"
#include "Core/FeatureLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

constexpr const char* kOwner = "FavoritesManager";

using L = QLatin1StringView;

// A missing category is sent as an empty string, so both keys are present in every event.
QVariantMap eventParams(const std::optional<QString>& categoryID, qint64 templateID) {
  return {{QStringLiteral("category"), categoryID.value_or(QString())},
          {QStringLiteral("template_id"), QVariant::fromValue<qlonglong>(templateID)}};
}

}  // namespace

Favorites::Favorites(double date, qint64 templateID, std::optional<QString> cover_url,
                     std::optional<QString> image_url, std::optional<QString> categoryID)
    : date(date),
      templateID(templateID),
      cover_url(std::move(cover_url)),
      image_url(std::move(image_url)),
      categoryID(std::move(categoryID)) {}

// The chain stops at the first field that fails, so after a false result `out` may be partly
// filled.
bool Favorites::decode(platform::JSONKeyedContainer& c, Favorites& out) {
  return c.decode(L("date"), out.date) && c.decode(L("templateID"), out.templateID) &&
         c.decodeIfPresent(L("cover_url"), out.cover_url) && c.decodeIfPresent(L("image_url"), out.image_url) &&
         c.decodeIfPresent(L("categoryID"), out.categoryID);
}

void Favorites::write(platform::JSONWriter& w) const {
  w.beginObject();
  w.key(L("date"));
  w.value(date);
  w.key(L("templateID"));
  w.value(templateID);
  // The pairs hold pointers to the optionals to avoid copying them: *value is the optional,
  // **value its text. A key left out here reads back as an absent value.
  for (const auto& [key, value] : {std::pair{"cover_url", &cover_url}, std::pair{"image_url", &image_url},
                                   std::pair{"categoryID", &categoryID}}) {
    if (!*value) continue;
    w.key(L(key));
    w.value(**value);
  }
  w.endObject();
}

namespace {
FavoritesManager* g_favoritesOverride = nullptr;
}  // namespace

// The default instance is made only when this is reached without an override, so a test that sets
// one first does not touch the default folder. The instance is never deleted and so stays usable
// during static destruction.
FavoritesManager& FavoritesManager::shared() {
  if (g_favoritesOverride) return *g_favoritesOverride;
  static FavoritesManager* manager = new FavoritesManager(defaultFolder());
  return *manager;
}

void FavoritesManager::setSharedForTesting(FavoritesManager* manager) { g_favoritesOverride = manager; }

QString FavoritesManager::defaultFolder() {
  return StoreFolder::path(platform::Bundle::main().bundleIdentifier() + QStringLiteral(".Favorites"));
}

FavoritesManager::FavoritesManager(QString folder, Clock clock)
    : baseURL_(std::move(folder)), clock_(std::move(clock)) {
  // An empty clock is replaced here so that add() can call it without a check.
  if (!clock_) clock_ = [] { return ReferenceDate::now(); };
  QDir().mkpath(baseURL_);
  StoreFile::Loaded<Favorites> loaded = StoreFile(dbJSONURL()).loadList<Favorites>(kOwner);
  list = std::move(loaded.records);
  // What loaded replaces the damaged file at once; a copy of that file was kept.
  if (loaded.rewrite) saveStore();
}

QString FavoritesManager::dbJSONURL() const { return baseURL_ + QStringLiteral("/db.json"); }

void FavoritesManager::add(qint64 templateID, std::optional<QString> cover_url, std::optional<QString> image_url,
                           std::optional<QString> categoryID) {
  // Built before the category is moved into the new record below.
  const QVariantMap params = eventParams(categoryID, templateID);
  list.append(std::make_shared<Favorites>(clock_(), templateID, std::move(cover_url), std::move(image_url),
                                          std::move(categoryID)));
  saveStore();
  FeatureLog::log(FeatureEvent::template_tofav, FeatureAction::click, params);
  platform::NotificationCenter::defaultCenter().post(kFavoritesUpdate);
}

void FavoritesManager::remove(qint64 templateID) {
  std::optional<QString> categoryID;
  // The event needs the category, so it is read before the records go. With several records of one
  // template the oldest gives it; with none it stays empty.
  for (const auto& favorite : list) {
    if (favorite->templateID != templateID) continue;
    categoryID = favorite->categoryID;
    break;
  }
  list.removeIf([templateID](const std::shared_ptr<Favorites>& f) { return f->templateID == templateID; });
  saveStore();
  FeatureLog::log(FeatureEvent::template_cancelfav, FeatureAction::click, eventParams(categoryID, templateID));
  platform::NotificationCenter::defaultCenter().post(kFavoritesUpdate);
}

void FavoritesManager::saveStore() {
  QString error;
  if (!StoreFile(dbJSONURL()).writeList(list, &error)) debugLog(error, kOwner, "saveStore()");
}
