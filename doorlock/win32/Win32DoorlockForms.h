// The Win32 views of the door-lock dialogs, built from kSettingFormLayout and
// kDoorlockTestFormLayout; what their buttons do is TSettingBehaviour's and
// TDoorlockTestBehaviour's. An error a button raises is shown in an error box through the
// installed message sink. Window thread only.
#pragma once

// The settings dialog, without an owner, until OK or Cancel closes it: what the RF driver's
// ShowSettings runs once the windowed program passes it to SetSettingsDialog. OK stores
// and saves the shown values and closes the dialog also when saving failed (the error is
// shown); Cancel, Esc and the close box change nothing. DoorLockOptions must be set.
void Win32ShowSettingForm();

// The door-lock test dialog, without an owner, until its close box closes it: the main
// window's Test command in door-lock mode. SysOption must be set.
void Win32ShowDoorlockTestForm();
