// A set of options described once, as one table of entries: each entry names its section
// and key in Option.ini, the field of the options object it fills, its default and how its
// value reads. The object's defaults, its Load and its Save all come from that one table,
// so a key is never named twice nor a default given twice.
//
// The table is a constant array of OptionEntry<Options>; ApplyOptionDefaults,
// LoadOptions and SaveOptions walk it in its order (Save writes the keys it writes in that
// order, which decides where absent keys and sections land in the file). The functions run
// on the thread that owns the options object; they keep no state of their own.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "common/IniFile.h"

namespace korvel {

// A 32-bit integer by the rules of IniFile::ReadInteger. A value that reads but lies outside
// [min, max] gives the default too. Saved in decimal.
template <typename Options>
struct IntegerOption {
  int32_t Options::*field;
  int32_t fallback;
  int32_t min = std::numeric_limits<int32_t>::min();
  int32_t max = std::numeric_limits<int32_t>::max();
};

// A Boolean by the rules of IniFile::ReadBool. Saved as "1" or "0".
template <typename Options>
struct BoolOption {
  bool Options::*field;
  bool fallback;
};

// A text as it stands in the file. With `empty_gives_default`, an empty value gives the
// default as an absent key does. With `present`, that field records whether the key is in
// the file (the default leaves it false) and Save writes the key only while it is true.
template <typename Options>
struct TextOption {
  std::string Options::*field;
  const char* fallback;
  bool empty_gives_default = false;
  bool Options::*present = nullptr;
};

// Whether Save writes the key, or it is set by hand in the file only.
enum class OptionSaved { kYes, kNo };

template <typename Options>
struct OptionEntry {
  const char* section;
  const char* key;
  std::variant<IntegerOption<Options>, BoolOption<Options>, TextOption<Options>> rule;
  OptionSaved saved = OptionSaved::kYes;
};

template <typename Options>
using OptionTable = std::span<const OptionEntry<Options>>;

// Sets every field of the table to its default.
template <typename Options>
void ApplyOptionDefaults(OptionTable<Options> table, Options& options) {
  for (const OptionEntry<Options>& entry : table) {
    std::visit(
        [&options](const auto& rule) {
          options.*rule.field = rule.fallback;
          if constexpr (std::is_same_v<std::decay_t<decltype(rule)>, TextOption<Options>>) {
            if (rule.present) options.*rule.present = false;
          }
        },
        entry.rule);
  }
}

// Reads every key of the table from `ini` into its field; a missing key or a value that
// does not read gives the entry's default.
template <typename Options>
void LoadOptions(OptionTable<Options> table, const IniFile& ini, Options& options) {
  for (const OptionEntry<Options>& entry : table) {
    std::visit(
        [&](const auto& rule) {
          using Rule = std::decay_t<decltype(rule)>;
          if constexpr (std::is_same_v<Rule, IntegerOption<Options>>) {
            int32_t value = ini.ReadInteger(entry.section, entry.key, rule.fallback);
            options.*rule.field = value < rule.min || value > rule.max ? rule.fallback : value;
          } else if constexpr (std::is_same_v<Rule, BoolOption<Options>>) {
            options.*rule.field = ini.ReadBool(entry.section, entry.key, rule.fallback);
          } else {
            const std::optional<std::string> stored = ini.ReadValue(entry.section, entry.key);
            if (rule.present) options.*rule.present = stored.has_value();
            const bool use_default = !stored || (rule.empty_gives_default && stored->empty());
            options.*rule.field = use_default ? std::string(rule.fallback) : *stored;
          }
        },
        entry.rule);
  }
}

// Writes every saved key of the table from its field into `ini`, in the table's order;
// nothing reaches the disk before the caller's IniFile::Save.
template <typename Options>
void SaveOptions(OptionTable<Options> table, const Options& options, IniFile& ini) {
  for (const OptionEntry<Options>& entry : table) {
    if (entry.saved == OptionSaved::kNo) continue;
    std::visit(
        [&](const auto& rule) {
          using Rule = std::decay_t<decltype(rule)>;
          if constexpr (std::is_same_v<Rule, IntegerOption<Options>>) {
            ini.WriteInteger(entry.section, entry.key, options.*rule.field);
          } else if constexpr (std::is_same_v<Rule, BoolOption<Options>>) {
            ini.WriteBool(entry.section, entry.key, options.*rule.field);
          } else if (!rule.present || options.*rule.present) {
            ini.WriteString(entry.section, entry.key, options.*rule.field);
          }
        },
        entry.rule);
  }
}

}  // namespace korvel
