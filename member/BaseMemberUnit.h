// The member-card back-end contract. A host attaches one back end derived from
// TBaseMember through MemberBackEnd before the listener starts and keeps it alive until
// the listener has stopped. The operations keep this order of virtual slots, the fourth
// being reserved; a back end built separately relies on it, so a new operation may only
// follow them.
//
// Threads: WriteCard and ReadCard are called by many worker threads at once (one per
// PMS request) and, at the same time, by the window thread (the member-card test
// dialog); ShowSettings, OpenPort, ClosePort and Beep only by the window thread. The
// system takes no lock around any call: the back end serialises what it must.
//
// Texts: every text crossing the contract is GBK (code page 936), zero-terminated; a
// null pointer counts as an empty text.
//
// Channel: the kind of member card. -1 is the hotel's own card, and what a request that
// names no channel (or no integer) asks for; 11 is the alliance card; any other integer
// a request carries is passed on unchanged. The test dialog passes -1 or 11.
//
// Exceptions: throw only types derived from std::exception. One thrown into a PMS
// request is logged as one line with its message (what(), read as GBK) and ends that
// request as every request error does: no reply, connection closed, the listener goes
// on. Thrown into the test dialog, its message is shown in an error box. Nothing is retried.
#pragma once

#include <cstdint>

class TBaseMember {
 public:
  virtual ~TBaseMember() = default;

  // The back end's settings dialog; window thread, after the administrator password.
  virtual void ShowSettings() {}
  // The test dialog's buttons; window thread. Results are not looked at.
  virtual bool OpenPort() { return false; }
  virtual bool ClosePort() { return false; }
  // Reserved; never called.
  virtual void Reserved() {}
  virtual bool Beep() { return false; }

  // Writes a member card; true when it was written. For a "WriteMemberCard" request
  // CardNo is the request's second element and ExtraA, ExtraB, ExtraC its third to fifth
  // (entities resolved, never null); the test dialog passes its card number (null when
  // empty) and null extras. What the extras mean is the back end's own. The texts
  // belong to the caller and are valid during the call only.
  virtual bool WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB,
                         const char* ExtraC, int32_t Channel) {
    (void)CardNo, (void)ExtraA, (void)ExtraB, (void)ExtraC, (void)Channel;
    return false;
  }

  // Reads the member card on the reader; true when a card was read. ReadFlag is true
  // exactly when a "ReadMemberCard" request's second element is the integer 1 (the test
  // dialog passes false); what it means is the back end's own.
  //
  // The callers set the five texts to null, and the back end points them at its texts
  // (or leaves any null). Those texts stay the back end's: they must remain valid and
  // unchanged until the same thread calls ReadCard again or the back end is freed,
  // whichever comes first; callers copy them before either, and never free them. One
  // buffer per thread (thread_local) meets this rule without keeping every card; on
  // Windows it must be plain characters, since the MinGW-w64 runtime destroys a
  // thread_local object with a destructor only after freeing its storage.
  //
  // On success the reply to the PMS carries them into XML as they are, unescaped, so a
  // "<" or "&" reaches the PMS as such. Of CardNo only the ASCII digits and letters are
  // kept, in order ("AB-12 34." becomes "AB1234"; a GBK character is dropped whole).
  // After a failure the texts are not read.
  virtual bool ReadCard(bool ReadFlag, const char*& CardNo, const char*& Password,
                        const char*& ExpireDate, const char*& GuestName, const char*& Score,
                        int32_t Channel) {
    (void)ReadFlag, (void)CardNo, (void)Password, (void)ExpireDate, (void)GuestName, (void)Score;
    (void)Channel;
    return false;
  }
};

// The attached back end; not owned; null when none is attached (every request then
// gets the failure reply). Set only while no request can run (common/ProgramWide.h).
extern TBaseMember* MemberBackEnd;
