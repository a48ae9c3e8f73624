/*
 * Decodes in one pass, then drops the whole text on any error.
 */
#include "envelope/Utf8.h"

#include <QStringDecoder>

namespace Utf8 {

QString decode(QByteArrayView bytes, bool* ok) {
  // Stateless makes a sequence cut short at the end count as an error.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  // Assigning to QString runs the lazy conversion, so hasError() must come after.
  QString text = decoder.decode(bytes);
  const bool valid = !decoder.hasError();
  if (ok) *ok = valid;
  return valid ? text : QString();
}

}  // namespace Utf8
