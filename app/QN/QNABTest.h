#pragma once
// The A/B test record of the remote configuration and the tag that every event record and
// configuration request carries as "ab_test".

#include <QString>
#include <QVariantMap>

#include <mutex>
#include <optional>

class QNABTest {
 public:
  // The record of the process. Its first use makes it the source of the "ab_test" tag of the
  // device parameters.
  static QNABTest& shared();

  QNABTest() = default;
  QNABTest(const QNABTest&) = delete;
  QNABTest& operator=(const QNABTest&) = delete;

  // Takes "app_version"; "key" and "index" only when that version is this build's. No
  // dictionary: no change.
  void parse(const std::optional<QVariantMap>& dictionary);
  // key "_" version "_" index, or empty while there is no key. Safe on any thread.
  QString tag() const;

  // Written on the main thread only (by parse); tag() may read from the log queues.
  QString mKey;
  qint64 mAppVersion = -1;
  qint64 mIndex = -1;

 private:
  mutable std::mutex mutex_;
};

// The value of a JSON member when it is an integral number (not a Boolean, not a text).
std::optional<qint64> jsonInteger(const QVariant& value);
