// The profile's gender: raw values, keys, and the stored "gender_index" read back.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Core/Localized.h"
#include "Module/Setting/Gender.h"
#include "platform/foundation/UserDefaults.h"

// Runs a table of stored numbers through every step from the defaults store to the label, using a
// defaults file in a temporary folder so that no real settings are read or changed.
TEST(GenderTest, RawValuesKeysAndTheStoredIndex) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::UserDefaults::resetStandardForTesting(dir.filePath("defaults.json"));

  const struct {
    qint64 stored;  // -1: nothing stored
    std::optional<Gender> gender;
    const char* key;
  } cases[] = {{-1, std::nullopt, ""},
               {0, Gender::Male, "male"},
               {1, Gender::Female, "female"},
               {2, Gender::nonBinary, "nonBinary"},
               {3, Gender::perferNotToSay, "perfer_not_to_say"},
               {4, std::nullopt, ""},
               {7, std::nullopt, ""},
               {-3, std::nullopt, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Here -1 means that the key is absent, yet genderFromRawValue still receives -1 below and
    // must reject it like any other number outside 0 to 3.
    if (c.stored == -1)
      platform::UserDefaults::standard().remove(kGenderIndexKey);
    else
      platform::UserDefaults::standard().set(kGenderIndexKey, c.stored);
    EXPECT_EQ(genderFromRawValue(c.stored), c.gender);
    EXPECT_EQ(storedGender(), c.gender);
    EXPECT_EQ(genderEventValue(storedGender()), c.key);
    EXPECT_EQ(genderLabel(storedGender()), c.gender ? localized(c.key) : QString());
    if (c.gender) {
      EXPECT_EQ(textKey(*c.gender), c.key);
      EXPECT_EQ(rawValue(*c.gender), c.stored);
    }
  }
  // List equality also compares order, so moving an entry of kAllGenders fails here.
  EXPECT_EQ(kAllGenders, (QList<Gender>{Gender::Male, Gender::Female, Gender::nonBinary, Gender::perferNotToSay}));
  // Done while the temporary folder still exists, since dir deletes it on return.
  platform::UserDefaults::resetStandardForTesting();
}
