// The police back-end contract. A host attaches a back end derived from TBasePolice
// through PoliceBackEnd before the listener starts. The guest record's texts are GBK.
#pragma once

#include <string>

// The guest record as this system reads it; it belongs to the back end.
struct TGuest {
  std::string RoomNo;
  std::string EnterTime;
  std::string IdCardNo;
  std::string Name;
  std::string Nationality;
  std::string GenderID;  // must hold a decimal integer
  std::string CountryCode;
  std::string ProvinceCode;
  std::string Address;
  std::string Birthday;
};

class TBasePolice {
 public:
  virtual ~TBasePolice() = default;

  virtual void ShowSettings() {}
  // The current guest, or null when there is none. Callers read it at once and never
  // free or change it.
  virtual const TGuest* GetCurrentGuest() { return nullptr; }
};

// The attached back end; not owned; null when none is attached.
extern TBasePolice* PoliceBackEnd;
