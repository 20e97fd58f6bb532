// What the door-lock settings dialog does, with no toolkit: the values it opens with, the
// list items they select, and what OK stores. The dialog's layout is kSettingFormLayout;
// a view builds the window from it and forwards OK here. Cancel needs no behaviour: it
// closes the dialog and nothing changes.
//
// Window thread only; DoorLockOptions must be set while the object lives.
#pragma once

#include <string>
#include <string_view>

#include "common/FormLayout.h"

// The values the dialog shows: the texts of the type and port lists and of the hotel code.
struct TSettingValues {
  std::string DoorLockType, CommPort, HotelFlag;
};

class TSettingBehaviour {
 public:
  // Remembers the type and port as they stand, for OK to compare against.
  TSettingBehaviour();

  // The values as stored, and which list item each selects: the item equal to the stored
  // text without regard to letter case, -1 (the list shows empty) when none is.
  TSettingValues StoredValues() const;
  int TypeIndex() const;
  int PortIndex() const;

  // OK: stores the type as shown (empty when nothing is selected), the port as shown or
  // typed (a list item, or a device path) and the hotel code, both trimmed of blanks and
  // control characters, saves Option.ini, and when the type or
  // port differs from its value at opening (exact comparison) shows the restart message.
  // A save that fails throws; the new values already hold and no message is shown.
  void Accept(const TSettingValues& shown) const;

 private:
  std::string opened_type_;
  std::string opened_port_;
};

// The index of `text` among the '\n'-separated `items`, letter case ignored; -1 if absent.
int FindListItem(std::string_view items, std::string_view text);

extern const korvel::FormLayout kSettingFormLayout;

class TFormView;

// Wires a window built from kSettingFormLayout to `behaviour`, for every toolkit: the
// stored values shown, OK stores what is shown and closes with TModalResult::OK, also when
// saving failed (the error is shown first); Cancel closes with TModalResult::Cancel and
// changes nothing. Both must outlive the window.
void WireSettingForm(TFormView& form, const TSettingBehaviour& behaviour);
