// The police back-end contract. A host attaches one back end derived from TBasePolice
// through PoliceBackEnd before the listener starts and keeps it alive until the listener
// has stopped. The operations keep this order of virtual slots; a back end built
// separately relies on it, so operations of its own may only follow them.
//
// Threads: GetCurrentGuest is called by many worker threads at once (one per PMS
// request) and, at the same time, by the window thread (the Test action); ShowSettings
// only by the window thread. The system takes no lock around any call.
//
// Exceptions: throw only types derived from std::exception. One thrown into a PMS
// request is logged as one line with its message (what(), read as GBK) and ends that
// request as every request error does: no reply, connection closed, the listener goes
// on. Thrown into the Test action, its message is shown in an error box. Nothing is
// retried.
#pragma once

#include <memory>
#include <string>

// One guest registration as the back end hands it out. Every field is GBK text (code
// page 936). The reply to the PMS carries each field into XML as it is, unescaped, so a
// "<" or "&" reaches the PMS as such.
struct TGuest {
  std::string RoomNo;
  std::string EnterTime;  // passed on as it is
  std::string IdCardNo;
  std::string Name;
  std::string Nationality;
  // A decimal integer: optional sign, then digits only ("1", "-1", "007"), within 32
  // bits; the reply adds SalutationID = GenderID + 1. Anything else (empty, blanks,
  // "M") makes the guest unusable: a request then ends without a reply.
  std::string GenderID;
  std::string CountryCode;
  std::string ProvinceCode;
  std::string Address;
  std::string Birthday;  // passed on as it is
};

class TBasePolice {
 public:
  virtual ~TBasePolice() = default;

  // The back end's settings dialog; window thread, after the administrator password.
  virtual void ShowSettings() {}

  // The current guest, or null when there is none. The record is shared and must never
  // change once handed out: to change the current guest, the back end makes a new
  // record and swaps its pointer (under its own lock, or with std::atomic). A caller
  // keeps the old record alive for as long as it reads it, so the back end may replace
  // or drop its guest at any moment.
  virtual std::shared_ptr<const TGuest> GetCurrentGuest() { return nullptr; }
};

// The attached back end; not owned; null when none is attached (every request is then
// answered as for no current guest). Set only while no request can run
// (common/ProgramWide.h).
extern TBasePolice* PoliceBackEnd;
