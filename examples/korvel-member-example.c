/* A member-card back end in C, built as korvel-member-example.dll (Windows) or
 * korvel-member-example.so (Linux) for KorvelHost --mode 3. No card reader, only memory,
 * as examples/DemoMemberBackEnd does it: it keeps the last card written on each channel,
 * and a read hands out that card (read_flag is not looked at) or fails while there is
 * none. extra_a, extra_b and extra_c of a write come back as the guest name, the expiry
 * date and the score; every card's password is "123456".
 *
 * Calls come from many threads at once: the kept cards are behind one lock, and a read
 * copies its card into buffers of the calling thread, which stay as they are until that
 * thread reads again, however many cards are written meanwhile. */
#include <string.h>

#include "backend/korvel_backend.h"

#ifdef _WIN32
#include <windows.h>
static SRWLOCK lock = SRWLOCK_INIT;
static void Lock(void) { AcquireSRWLockExclusive(&lock); }
static void Unlock(void) { ReleaseSRWLockExclusive(&lock); }
#else
#include <pthread.h>
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static void Lock(void) { pthread_mutex_lock(&lock); }
static void Unlock(void) { pthread_mutex_unlock(&lock); }
#endif

/* The longest text a card keeps, in bytes; the channels kept at most. */
#define MAX_TEXT 255
#define MAX_CHANNELS 16

typedef struct card {
  int32_t channel;
  char card_no[MAX_TEXT + 1], guest_name[MAX_TEXT + 1], expire_date[MAX_TEXT + 1],
      score[MAX_TEXT + 1];
} card;

static card cards[MAX_CHANNELS]; /* behind `lock` */
static int card_count;

static int Fits(const char* text) { return !text || strlen(text) <= MAX_TEXT; }

static void Keep(char* to, const char* text) {
  strcpy(to, text ? text : ""); /* fits: checked before */
}

/* The kept card of `channel`, or null; `lock` held. */
static card* Find(int32_t channel) {
  for (int i = 0; i < card_count; ++i)
    if (cards[i].channel == channel) return &cards[i];
  return 0;
}

static void SetError(char* error, int32_t error_size, const char* message) {
  if (error_size <= 0) return;
  strncpy(error, message, (size_t)error_size - 1);
  error[error_size - 1] = '\0';
}

KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_backend_version(void) {
  return KORVEL_BACKEND_VERSION;
}

/* No reader: the settings and the test dialog's buttons have nothing to do. */
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_show_settings(char* error,
                                                                              int32_t error_size) {
  (void)error, (void)error_size;
  return KORVEL_BACKEND_OK;
}
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_open_port(char* error,
                                                                          int32_t error_size) {
  (void)error, (void)error_size;
  return KORVEL_BACKEND_OK;
}
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_close_port(char* error,
                                                                           int32_t error_size) {
  (void)error, (void)error_size;
  return KORVEL_BACKEND_OK;
}
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_beep(char* error,
                                                                     int32_t error_size) {
  (void)error, (void)error_size;
  return KORVEL_BACKEND_OK;
}

/* Fails, keeping nothing, for a null or empty card number or a text longer than MAX_TEXT;
 * an error when a new channel finds every place taken. */
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL
korvel_member_write_card(const char* card_no, const char* extra_a, const char* extra_b,
                         const char* extra_c, int32_t channel, char* error, int32_t error_size) {
  if (!card_no || !*card_no) return KORVEL_BACKEND_FAILED;
  if (!Fits(card_no) || !Fits(extra_a) || !Fits(extra_b) || !Fits(extra_c))
    return KORVEL_BACKEND_FAILED;
  Lock();
  card* kept = Find(channel);
  if (!kept && card_count < MAX_CHANNELS) {
    kept = &cards[card_count++];
    kept->channel = channel;
  }
  if (kept) {
    Keep(kept->card_no, card_no);
    Keep(kept->guest_name, extra_a);
    Keep(kept->expire_date, extra_b);
    Keep(kept->score, extra_c);
  }
  Unlock();
  if (!kept) {
    SetError(error, error_size, "every place for a channel is taken");
    return KORVEL_BACKEND_ERROR;
  }
  return KORVEL_BACKEND_OK;
}

KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_read_card(
    int32_t read_flag, const char** card_no, const char** password, const char** expire_date,
    const char** guest_name, const char** score, int32_t channel, char* error, int32_t error_size) {
  /* Plain characters: no destructor runs at the end of a thread. */
  static _Thread_local card handed_out;
  (void)read_flag, (void)error, (void)error_size;
  Lock();
  const card* kept = Find(channel);
  if (kept) handed_out = *kept;
  Unlock();
  if (!kept) return KORVEL_BACKEND_FAILED;
  *card_no = handed_out.card_no;
  *password = "123456";
  *expire_date = handed_out.expire_date;
  *guest_name = handed_out.guest_name;
  *score = handed_out.score;
  return KORVEL_BACKEND_OK;
}
