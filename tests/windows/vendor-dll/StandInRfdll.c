/* The stand-in vendor's rfdll: every port opens as handle 42. */
#include "StandInJournal.h"

/* This must equal the handle that hotel1 checks, or its wrkey_t5557 and rdkey_t5557 return -1 for
   a handle opened here. */
#define STAND_IN_HANDLE 42
#define STAND_IN_EXPORT __declspec(dllexport)

/* Any non-null settings text opens as handle 42, whatever port it names; null gives -1. */
STAND_IN_EXPORT int STAND_IN_CALL opencomm(const char* settings) {
  stand_in_journal("opencomm", settings, NULL);
  return settings ? STAND_IN_HANDLE : -1;
}

STAND_IN_EXPORT int STAND_IN_CALL closecomm(int handle) {
  stand_in_journal("closecomm", NULL, NULL);
  /* Gives 1 only for handle 42; encoder-check counts any result above zero as closed. */
  return handle == STAND_IN_HANDLE ? 1 : -1;
}

STAND_IN_EXPORT int STAND_IN_CALL dv_beep(int handle, int duration) {
  stand_in_journal("dv_beep", NULL, NULL);
  /* Gives 0 only for handle 42 with a positive duration; encoder-check passes 10. */
  return handle == STAND_IN_HANDLE && duration > 0 ? 0 : -1;
}
