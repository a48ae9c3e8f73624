#pragma once
// The user's favourite catalogue templates, in memory and in "db.json" of the favourites
// folder of the application's data. Every change writes the file, logs its event and posts
// "kFavoritesUpdate", in that order, on the caller's (main) thread.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONWriter.h"

// kFavoritesUpdate (Core/UtilsStore.h) is posted after every change of the favourites, with
// no sender and no information.
#include "Core/UtilsStore.h"

// One favourite template, fixed when it is made. Shared by every holder.
class Favorites {
 public:
  Favorites() = default;
  Favorites(double date, qint64 templateID, std::optional<QString> cover_url, std::optional<QString> image_url,
            std::optional<QString> categoryID);

  double date = 0;  // seconds since 1 January 2001 UTC, kept exactly as stored
  qint64 templateID = 0;
  std::optional<QString> cover_url;
  std::optional<QString> image_url;
  std::optional<QString> categoryID;

  // "date" and "templateID" are required.
  static bool decode(platform::JSONKeyedContainer& c, Favorites& out);
  // Only keys with values.
  void write(platform::JSONWriter& writer) const;
};

class FavoritesManager {
 public:
  using Clock = std::function<double()>;  // now, in seconds since the reference date

  // The process-wide favourites, in the default folder, loaded on first use.
  static FavoritesManager& shared();
  // Tests: `manager` (not owned) stands in for the shared favourites; nullptr puts them back.
  static void setSharedForTesting(FavoritesManager* manager);
  // The data folder + "/" + bundle identifier + ".Favorites" (see StoreFolder).
  static QString defaultFolder();

  // Loads the favourites kept in `folder` (created when missing). Without a clock, dates are
  // the scheduler's wall clock.
  explicit FavoritesManager(QString folder, Clock clock = {});

  // In the order they were added, oldest first; one template may stand more than once.
  QList<std::shared_ptr<Favorites>> list;

  const QString& baseURL() const { return baseURL_; }
  QString dbJSONURL() const;

  // Appends a favourite dated now, without looking for the same template.
  void add(qint64 templateID, std::optional<QString> cover_url, std::optional<QString> image_url,
           std::optional<QString> categoryID);
  // Removes every favourite of the template; the file, the event and the notification
  // follow even when there was none.
  void remove(qint64 templateID);
  // Writes the whole list. A failure is only logged.
  void saveStore();

 private:
  QString baseURL_;
  Clock clock_;
};
