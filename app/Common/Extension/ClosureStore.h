#pragma once
// Closures kept on a Qt object under a name, as the phone platform keeps associated
// objects: a child object holding a dictionary from text keys to closures.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ClosureStore : public QObject {
  Q_OBJECT
 public:
  using Dictionary = QHash<QString, std::function<void()>>;

  ClosureStore(QObject* owner, const QString& name) : QObject(owner) { setObjectName(name); }

  static ClosureStore* find(const QObject* owner, const QString& name) {
    if (!owner) return nullptr;
    return owner->findChild<ClosureStore*>(name, Qt::FindDirectChildrenOnly);
  }
  static ClosureStore* findOrCreate(QObject* owner, const QString& name) {
    ClosureStore* s = find(owner, name);
    return s ? s : new ClosureStore(owner, name);
  }

  // A copy of the stored dictionary, none when nothing is stored.
  static std::optional<Dictionary> read(const QObject* owner, const QString& name) {
    const ClosureStore* s = find(owner, name);
    if (!s || !s->stored) return std::nullopt;
    return *s->stored;
  }
  static void write(QObject* owner, const QString& name, const std::optional<Dictionary>& dic) {
    if (!owner) return;
    findOrCreate(owner, name)->stored = dic;
  }
  // Runs the closure under `key`, if any. The closure is copied first: it may replace
  // the dictionary, or destroy the owner, while it runs.
  static void run(const QObject* owner, const QString& name, const QString& key) {
    const std::optional<Dictionary> dic = read(owner, name);
    if (!dic) return;
    const std::function<void()> fn = dic->value(key);
    if (fn) fn();
  }

  std::optional<Dictionary> stored;
  bool hooked = false;  // the owner's event is already wired to this store
};
