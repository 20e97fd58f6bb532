/*
 * Strips a masked edit's shown text to its typed characters, using TEditMask.
 */
#include "cardtool/MaskedText.h"

#include "common/EditMask.h"

std::string TypedCharacters(std::string_view mask, std::string_view shown) {
  if (mask.substr(0, mask.find(';')).empty()) return std::string(shown);
  return TEditMask(mask).Typed(shown);
}
