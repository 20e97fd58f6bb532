/*
 * Keeps the settings dialog's behaviour apart from any toolkit. The constructor records the stored
 * type and port, and the index methods match the stored texts against the '\n'-separated captions
 * of kSettingFormLayout's list controls. Accept writes the shown values into DoorLockOptions under
 * the device lock, saves them, and compares them with what was recorded to decide on the restart
 * message.
 */
#include "doorlock/SettingBehaviour.h"

#include <cctype>
#include <stdexcept>

#include "common/Text.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "host/MessageBox.h"

namespace {

// Strings of different length fail at once. Each byte goes through std::tolower as unsigned char,
// so only single-byte letters fold.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Searches the layout by name. A name absent from kSettingFormLayout throws std::logic_error
// instead of returning a placeholder.
const korvel::ControlLayout& Control(std::string_view name) {
  for (const korvel::ControlLayout& control : kSettingFormLayout.controls)
    if (control.name == name) return control;
  throw std::logic_error("no control is called " + std::string(name));
}

}  // namespace

int FindListItem(std::string_view items, std::string_view text) {
  int index = 0;
  // The last segment has end == npos, so substr takes the rest of the text. Example: items
  // "RF\nIC" with text "ic": "RF" fails at index 0, then "IC" matches at index 1. Empty items with
  // empty text give 0.
  for (size_t start = 0;; ++index) {
    const size_t end = items.find('\n', start);
    if (EqualIgnoringCase(items.substr(start, end - start), text)) return index;
    if (end == std::string_view::npos) return -1;
    start = end + 1;
  }
}

TSettingBehaviour::TSettingBehaviour()
    : opened_type_(DoorLockOptions->DoorLockType), opened_port_(DoorLockOptions->CommPort) {}

TSettingValues TSettingBehaviour::StoredValues() const {
  return {DoorLockOptions->DoorLockType, DoorLockOptions->CommPort, DoorLockOptions->HotelFlag};
}

int TSettingBehaviour::TypeIndex() const {
  return FindListItem(Control("cbbType").caption, DoorLockOptions->DoorLockType);
}

int TSettingBehaviour::PortIndex() const {
  return FindListItem(Control("cbbPort").caption, DoorLockOptions->CommPort);
}

void TSettingBehaviour::Accept(const TSettingValues& shown) const {
  {
    // The driver reads the options under the device lock.
    DoorlockGuard device;
    DoorLockOptions->CommPort = korvel::Trim(shown.CommPort);
    DoorLockOptions->HotelFlag = korvel::Trim(shown.HotelFlag);
    DoorLockOptions->DoorLockType = shown.DoorLockType;
  }
  // Save runs after the guard is released. If it throws, the options already hold the new values
  // and the restart message is skipped.
  DoorLockOptions->Save();
  if (DoorLockOptions->DoorLockType != opened_type_ || DoorLockOptions->CommPort != opened_port_)
    ShowMessageBox({"参数已经发生了改变，请重新启动程序！", "提示", TMessageIcon::Information});
}
