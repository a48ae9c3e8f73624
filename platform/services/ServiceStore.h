#pragma once
// Identifiers the outside services keep for this install (the advertising identifier, the
// attribution service's installation id): made once, kept in a file of their own beside the
// application's settings, so they live as long as the install does.

#include <QString>

#include <functional>

namespace platform::ServiceStore {
// The value kept under `key`; made by `make` and kept when there is none yet.
QString value(const QString& key, const std::function<QString()>& make);
}  // namespace platform::ServiceStore
