/* The stand-in vendor's hotel1: the card lies in memory; a read before any write finds
   no card (code 1). */
#include <string.h>

#include "StandInJournal.h"

#define STAND_IN_HANDLE 42
#define STAND_IN_EXPORT __declspec(dllexport)

static unsigned char card[24];
static int card_present;

STAND_IN_EXPORT int STAND_IN_CALL wrkey_t5557(int handle, unsigned char* block) {
  if (handle != STAND_IN_HANDLE || !block) return -1;
  memcpy(card, block, sizeof card);
  card_present = 1;
  stand_in_journal("wrkey_t5557", NULL, card);
  return 0;
}

STAND_IN_EXPORT int STAND_IN_CALL rdkey_t5557(int handle, unsigned char* block) {
  if (handle != STAND_IN_HANDLE || !block) return -1;
  if (!card_present) return 1;
  memcpy(block, card, sizeof card);
  stand_in_journal("rdkey_t5557", NULL, card);
  return 0;
}
