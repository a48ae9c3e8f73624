#pragma once
// A small memory cache with a capacity, used by the image loader and the history store.
// It drops the key inserted longest ago; reading a key does not move it. A key inserted
// twice stands twice in the order list, and when its older entry is trimmed the value
// leaves the cache although the newer entry stays in the list.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

template <typename Value>
class LRUCache {
 public:
  explicit LRUCache(int capacity) : capacity_(capacity) {}

  // The value stored under `key`, or none. Changes nothing, not even the order.
  std::optional<Value> value(const QString& key) const {
    const auto it = cacheMap_.constFind(key);
    if (it == cacheMap_.constEnd()) return std::nullopt;
    return *it;
  }
  bool contains(const QString& key) const { return cacheMap_.contains(key); }
  bool isEmpty() const { return cacheMap_.isEmpty(); }

  // Stores `value` under `key`, appends the key to the order list (also when it is already
  // there), then trims.
  void insert(Value value, const QString& key) {
    cacheMap_.insert(key, std::move(value));
    cacheList_.append(key);
    trim();
  }

  // Over capacity: the oldest entry of the order list goes, with its key's value. One
  // entry at most per call.
  void trim() {
    if (cacheList_.size() <= capacity_) return;
    cacheMap_.remove(cacheList_.takeFirst());
  }

  int capacity() const { return capacity_; }
  const QHash<QString, Value>& cacheMap() const { return cacheMap_; }
  const QList<QString>& cacheList() const { return cacheList_; }

 private:
  int capacity_;
  QHash<QString, Value> cacheMap_;
  QList<QString> cacheList_;  // oldest first; a key can stand more than once
};
