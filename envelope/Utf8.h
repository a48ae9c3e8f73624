#pragma once
// Reading bytes as UTF-8 text strictly: malformed, overlong or surrogate sequences make
// the whole text unreadable instead of being replaced.

#include <QByteArrayView>
#include <QString>

namespace Utf8 {
// The text of `bytes`, or the empty text with `ok` false when they are not valid UTF-8.
// A leading byte-order mark is kept as a character.
QString decode(QByteArrayView bytes, bool* ok = nullptr);
}  // namespace Utf8
