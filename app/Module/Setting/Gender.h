#pragma once
// The profile's gender: the questionnaire and the settings screen write it to the user
// defaults as its raw value under "gender_index"; the result screen, the tool list and the
// chat read it back to label their events. A user who never chose reads -1: no gender.

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

enum class Gender { Male = 0, Female = 1, nonBinary = 2, perferNotToSay = 3 };

// The user-defaults integer holding the chosen gender's raw value.
inline const QString kGenderIndexKey = QStringLiteral("gender_index");

// Every case, in case order (the order of the pickers' rows).
inline const QList<Gender> kAllGenders{Gender::Male, Gender::Female, Gender::nonBinary, Gender::perferNotToSay};

inline int rawValue(Gender gender) { return int(gender); }
inline size_t qHash(Gender gender, size_t seed = 0) noexcept { return ::qHash(rawValue(gender), seed); }

// 0 to 3; any other value is no gender.
std::optional<Gender> genderFromRawValue(qint64 raw);

// The localisation key of the gender's label, which is also the value events carry.
QString textKey(Gender gender);

// The stored gender: "gender_index" read with the default -1.
std::optional<Gender> storedGender();

// The localised label and the event value of a gender; the empty text for none.
QString genderLabel(std::optional<Gender> gender);
QString genderEventValue(std::optional<Gender> gender);
