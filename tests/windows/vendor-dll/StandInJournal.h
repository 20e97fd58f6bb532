/* The stand-in's journal: when the environment variable STAND_IN_JOURNAL names a file (a
   Windows path), every call appends one line to it, "name argument...", so a test sees
   which calls reached the stand-in and with what. */
#ifndef STAND_IN_JOURNAL_H
#define STAND_IN_JOURNAL_H

#include <stdio.h>
#include <stdlib.h>

static void stand_in_journal(const char* call, const char* text, const unsigned char* block) {
  const char* path = getenv("STAND_IN_JOURNAL");
  FILE* journal = path ? fopen(path, "a") : NULL;
  if (!journal) return;
  fputs(call, journal);
  if (text) fprintf(journal, " %s", text);
  if (block) {
    fputc(' ', journal);
    for (int i = 0; i < 24; ++i) fprintf(journal, "%02X", block[i]);
  }
  fputc('\n', journal);
  fclose(journal);
}

#endif
