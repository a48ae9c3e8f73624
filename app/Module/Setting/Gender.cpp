/*
 * Converts the gender between its stored number, its text key and its localised label, passing "no
 * gender" through as an empty optional or an empty text.
 */
#include "Module/Setting/Gender.h"

#include "Core/Localized.h"
#include "Core/UtilsStore.h"

std::optional<Gender> genderFromRawValue(qint64 raw) {
  // Checked at 64 bits, before the cast narrows the value: 4294967296 would otherwise wrap to 0
  // and read as Male.
  if (raw < 0 || raw > 3) return std::nullopt;
  return Gender(raw);
}

QString textKey(Gender gender) {
  switch (gender) {
    case Gender::Male:
      return QStringLiteral("male");
    case Gender::Female:
      return QStringLiteral("female");
    case Gender::nonBinary:
      return QStringLiteral("nonBinary");
    case Gender::perferNotToSay:
      return QStringLiteral("perfer_not_to_say");
  }
  return {};
}

std::optional<Gender> storedGender() { return genderFromRawValue(UtilsStore::getInt(kGenderIndexKey, -1)); }

QString genderLabel(std::optional<Gender> gender) { return gender ? localized(textKey(*gender)) : QString(); }

QString genderEventValue(std::optional<Gender> gender) { return gender ? textKey(*gender) : QString(); }
