/* The stand-in vendor's hotel1: the card lies in memory; a read before any write finds
   no card (code 1). */
#include <string.h>

#define STAND_IN_HANDLE 42

static unsigned char card[24];
static int card_present;

int __cdecl wrkey_t5557(int handle, unsigned char* block) {
  if (handle != STAND_IN_HANDLE || !block) return -1;
  memcpy(card, block, sizeof card);
  card_present = 1;
  return 0;
}

int __cdecl rdkey_t5557(int handle, unsigned char* block) {
  if (handle != STAND_IN_HANDLE || !block) return -1;
  if (!card_present) return 1;
  memcpy(block, card, sizeof card);
  return 0;
}
