/* Police back ends that a host must refuse: built as korvel-broken-no-version (every
 * police function but korvel_backend_version) and korvel-broken-other-version (one
 * interface version ahead of the host). */
#include "backend/korvel_backend.h"

#ifdef BROKEN_OTHER_VERSION
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_backend_version(void) {
  return KORVEL_BACKEND_VERSION + 1;
}
#endif

KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_police_show_settings(char* error,
                                                                              int32_t error_size) {
  (void)error, (void)error_size;
  return KORVEL_BACKEND_OK;
}

KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_police_current_guest(korvel_guest* guest,
                                                                              char* error,
                                                                              int32_t error_size) {
  (void)guest, (void)error, (void)error_size;
  return KORVEL_BACKEND_FAILED;
}
