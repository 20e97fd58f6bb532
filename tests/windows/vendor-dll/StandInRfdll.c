/* The stand-in vendor's rfdll: every port opens as handle 42. */
#define STAND_IN_HANDLE 42

int __cdecl opencomm(const char* settings) { return settings ? STAND_IN_HANDLE : -1; }

int __cdecl closecomm(int handle) { return handle == STAND_IN_HANDLE ? 1 : -1; }

int __cdecl dv_beep(int handle, int duration) {
  return handle == STAND_IN_HANDLE && duration > 0 ? 0 : -1;
}
