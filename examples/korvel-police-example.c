/* A police back end in C, built as korvel-police-example.dll (Windows) or
 * korvel-police-example.so (Linux) for KorvelHost --mode 2. Its current guest is one fixed
 * registration, so its texts are constants that stay valid for as long as the library is
 * loaded, and nothing is shared that needs a lock. A real back end would take the guest
 * from its registration desk: it then keeps one guest per thread (or behind a lock) and
 * hands out texts that stay until the same thread asks again (korvel_backend.h). */
#include "backend/korvel_backend.h"

/* The texts are GBK: the name is 李雷, the address 北京市东城区. */
static const korvel_guest kGuest = {
    "0808",                                             /* room_no */
    "2026-03-15 14:30:00",                              /* enter_time */
    "110101199001011234",                               /* id_card_no */
    "\xC0\xEE\xC0\xD7",                                 /* name */
    "CHN",                                              /* nationality */
    "1",                                                /* gender_id: a decimal integer */
    "156",                                              /* country_code */
    "110000",                                           /* province_code */
    "\xB1\xB1\xBE\xA9\xCA\xD0\xB6\xAB\xB3\xC7\xC7\xF8", /* address */
    "1990-01-01",                                       /* birthday */
};

KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_backend_version(void) {
  return KORVEL_BACKEND_VERSION;
}

KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_police_show_settings(char* error,
                                                                              int32_t error_size) {
  (void)error, (void)error_size;
  return KORVEL_BACKEND_OK; /* nothing to set */
}

KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_police_current_guest(korvel_guest* guest,
                                                                              char* error,
                                                                              int32_t error_size) {
  (void)error, (void)error_size;
  *guest = kGuest;
  return KORVEL_BACKEND_OK;
}
