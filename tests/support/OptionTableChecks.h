// Checks that hold for every table of options (common/OptionTable.h): used by the tests of
// each option set, so that an entry added to a table is checked without a test of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "common/IniFile.h"
#include "common/OptionTable.h"
#include "common/Text.h"

namespace korvel_test {

// Expects no two entries of `table` to share a field or a key (keys match without regard
// to letter case, as IniFile reads them): a round trip through the table cannot see that.
template <typename Options>
void ExpectDistinctFieldsAndKeys(korvel::OptionTable<Options> table) {
  for (size_t i = 0; i < table.size(); ++i) {
    for (size_t j = i + 1; j < table.size(); ++j) {
      const bool same_key = korvel::EqualIgnoringCase(table[i].section, table[j].section) &&
                            korvel::EqualIgnoringCase(table[i].key, table[j].key);
      EXPECT_FALSE(same_key) << table[i].key;
      const bool same_field = std::visit(
          [](const auto& a, const auto& b) {
            if constexpr (std::is_same_v<decltype(a.field), decltype(b.field)>) {
              return a.field == b.field;
            } else {
              return false;
            }
          },
          table[i].rule, table[j].rule);
      EXPECT_FALSE(same_field) << table[i].key << " and " << table[j].key;
    }
  }
}

// Gives every field of `table` a value unlike its default and unlike the other entries'
// values, within the entry's range; a text with a presence flag is marked present.
template <typename Options>
void SetEveryFieldAwayFromDefault(korvel::OptionTable<Options> table, Options& options) {
  int32_t index = 0;
  for (const auto& entry : table) {
    ++index;
    std::visit(
        [&](const auto& rule) {
          using Rule = std::decay_t<decltype(rule)>;
          if constexpr (std::is_same_v<Rule, korvel::IntegerOption<Options>>) {
            const bool room_above = rule.fallback <= rule.max - index;
            options.*rule.field = room_above ? rule.fallback + index : rule.fallback - index;
          } else if constexpr (std::is_same_v<Rule, korvel::BoolOption<Options>>) {
            options.*rule.field = !rule.fallback;
          } else {
            options.*rule.field = std::string(entry.key) + " 值 " + std::to_string(index);
            if (rule.present) options.*rule.present = true;
          }
        },
        entry.rule);
  }
}

// Expects each field of `table` (only the saved ones with `saved_only`) to be the same in
// `actual` as in `expected`, naming the key of any that differs.
template <typename Options>
void ExpectSameFields(korvel::OptionTable<Options> table, const Options& actual,
                      const Options& expected, bool saved_only) {
  for (const auto& entry : table) {
    if (saved_only && entry.saved == korvel::OptionSaved::kNo) continue;
    std::visit(
        [&](const auto& rule) {
          EXPECT_EQ(actual.*rule.field, expected.*rule.field) << entry.key;
          if constexpr (std::is_same_v<std::decay_t<decltype(rule)>, korvel::TextOption<Options>>) {
            if (rule.present) {
              EXPECT_EQ(actual.*rule.present, expected.*rule.present) << entry.key;
            }
          }
        },
        entry.rule);
  }
}

// Whether Save writes the key: present in `ini` after a Save of fields set away from
// their defaults exactly when the entry is saved.
template <typename Options>
void ExpectSavedKeysOnly(korvel::OptionTable<Options> table, const korvel::IniFile& ini) {
  for (const auto& entry : table) {
    EXPECT_EQ(ini.ReadValue(entry.section, entry.key).has_value(),
              entry.saved == korvel::OptionSaved::kYes)
        << entry.key;
  }
}

}  // namespace korvel_test
