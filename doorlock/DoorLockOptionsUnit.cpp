/*
 * Binds the three door-lock keys to their fields and defaults through one table, which the
 * constructor, Load and Save all walk.
 */
#include "doorlock/DoorLockOptionsUnit.h"

#include <array>

TDoorLockOptions* DoorLockOptions = nullptr;

namespace {

using korvel::TextOption;

const char kSection[] = "DoorLockOptions";

// In the order Save writes them.
const std::array<korvel::OptionEntry<TDoorLockOptions>, 3> kEntries{{
    {kSection, "CommPort", TextOption<TDoorLockOptions>{&TDoorLockOptions::CommPort, "COM1"}},
    {kSection, "HotelFlag", TextOption<TDoorLockOptions>{&TDoorLockOptions::HotelFlag, ""}},
    {kSection, "FDoorLockType",
     TextOption<TDoorLockOptions>{&TDoorLockOptions::DoorLockType, "RF"}},
}};

}  // namespace

TDoorLockOptions::TDoorLockOptions(std::string file_name) : FileName(std::move(file_name)) {
  // Every field gets its default here, so an object that is never loaded still holds "COM1", ""
  // and "RF".
  korvel::ApplyOptionDefaults(Entries(), *this);
}

korvel::OptionTable<TDoorLockOptions> TDoorLockOptions::Entries() { return kEntries; }

void TDoorLockOptions::Load() { korvel::LoadOptions(Entries(), korvel::IniFile(FileName), *this); }

// SaveOptions fills the in-memory file first; ini.Save then writes it to disk, keeping anything
// the file already held.
void TDoorLockOptions::Save() const {
  korvel::IniFile ini(FileName);
  korvel::SaveOptions(Entries(), *this, ini);
  ini.Save();
}
