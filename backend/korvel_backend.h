/* The C interface of a back-end library: a police or member-card back end built as a
 * DLL (Windows) or shared library (Linux) in any language that makes one, and loaded by
 * KorvelHost (--back-end FILE, or [SysOption] BackEnd= in Option.ini).
 *
 * A library exports korvel_backend_version and the functions of its mode under these
 * plain names (no decoration such as korvel_backend_version@0: on 32-bit Windows list
 * them in a .def file, or link with --kill-at). The host refuses, at start-up, a library
 * that lacks one of them or whose version differs from KORVEL_BACKEND_VERSION.
 *
 * Calling convention: __stdcall on 32-bit Windows, as Windows DLLs made for Delphi or
 * Visual Basic export (Delphi: stdcall). Defining KORVEL_BACKEND_CDECL before including
 * this header makes it __cdecl, for a host and libraries built that way; the version a
 * library returns then says so, and a host of the other convention refuses it.
 * korvel_backend_version takes no argument, so the host calls it safely in either
 * convention. Elsewhere there is one convention.
 *
 * Threads: every function may be called by many threads at once (one per PMS request)
 * and by the window thread (the Test and Options commands); the host takes no lock
 * around any call, so the library locks what it shares.
 *
 * Texts: GBK (code page 936), zero-terminated; a null pointer counts as an empty text.
 * Texts the host passes in are the host's and valid during the call only. Texts the
 * library hands out (a guest, a card read) are the library's: they must stay valid and
 * unchanged until the same thread calls the same function again; the host copies them
 * before that and never frees them. A buffer per thread will do. The host never unloads
 * a library before it exits. The reply to the PMS carries the texts into XML as they
 * are, unescaped.
 *
 * Results: every function but korvel_backend_version returns KORVEL_BACKEND_OK when it
 * did what was asked, KORVEL_BACKEND_FAILED when it did not (no card written, no card
 * read, no current guest, a port that did not open), and KORVEL_BACKEND_ERROR when it
 * could not work at all. Only with KORVEL_BACKEND_ERROR does the host read `error`: the
 * library writes there a GBK message of at most `error_size` bytes with its terminating
 * zero (the host's buffer holds KORVEL_BACKEND_ERROR_SIZE). The host logs it on one line
 * (a line break in it becomes a blank); a PMS request then ends without a reply, and the
 * Test or Options command shows it in an error box. Any other result counts as an error.
 * Nothing may be thrown, raised or longjmp'd out of a function. */
#ifndef KORVEL_BACKEND_H
#define KORVEL_BACKEND_H

#include <stdint.h>

/* What a __cdecl library on 32-bit Windows adds to its version. */
#define KORVEL_BACKEND_CDECL_FLAG 0x100

#if defined(_WIN32) && !defined(_WIN64) && defined(KORVEL_BACKEND_CDECL)
#define KORVEL_BACKEND_CALL __cdecl
#define KORVEL_BACKEND_CONVENTION_FLAG KORVEL_BACKEND_CDECL_FLAG
#elif defined(_WIN32)
#define KORVEL_BACKEND_CALL __stdcall
#define KORVEL_BACKEND_CONVENTION_FLAG 0
#else
#define KORVEL_BACKEND_CALL
#define KORVEL_BACKEND_CONVENTION_FLAG 0
#endif

#if defined(_WIN32)
#define KORVEL_BACKEND_EXPORT __declspec(dllexport)
#else
#define KORVEL_BACKEND_EXPORT __attribute__((visibility("default")))
#endif

/* The interface version this header describes; korvel_backend_version returns
 * KORVEL_BACKEND_VERSION (on 32-bit Windows with __cdecl functions, plus
 * KORVEL_BACKEND_CDECL_FLAG). */
#define KORVEL_BACKEND_INTERFACE 1
#define KORVEL_BACKEND_VERSION (KORVEL_BACKEND_INTERFACE + KORVEL_BACKEND_CONVENTION_FLAG)

#define KORVEL_BACKEND_OK 0
#define KORVEL_BACKEND_FAILED 1
#define KORVEL_BACKEND_ERROR 2

#define KORVEL_BACKEND_ERROR_SIZE 512

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Every library -------------------------------------------------------------- */

typedef int32_t(KORVEL_BACKEND_CALL* korvel_backend_version_fn)(void);
/* KORVEL_BACKEND_VERSION, the interface the library speaks. */
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_backend_version(void);

/* ---- A police back end (KorvelHost --mode 2) ------------------------------------- */

/* One guest registration; every field a GBK text. gender_id must hold a decimal integer
 * (optional sign, digits only, within 32 bits: "1", "-1", "007"), or a request gets no
 * reply; enter_time and birthday are passed on as they are. */
typedef struct korvel_guest {
  const char* room_no;
  const char* enter_time;
  const char* id_card_no;
  const char* name;
  const char* nationality;
  const char* gender_id;
  const char* country_code;
  const char* province_code;
  const char* address;
  const char* birthday;
} korvel_guest;

/* The back end's settings dialog: window thread, after the administrator password.
 * KORVEL_BACKEND_OK, or KORVEL_BACKEND_ERROR. */
typedef int32_t(KORVEL_BACKEND_CALL* korvel_police_show_settings_fn)(char* error,
                                                                     int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_police_show_settings(char* error,
                                                                              int32_t error_size);

/* The current guest: the host zeroes *guest, the library points its fields at its
 * texts and returns KORVEL_BACKEND_OK; KORVEL_BACKEND_FAILED when there is no current
 * guest (the reply is then "<PoliceResponse></PoliceResponse>"). */
typedef int32_t(KORVEL_BACKEND_CALL* korvel_police_current_guest_fn)(korvel_guest* guest,
                                                                     char* error,
                                                                     int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_police_current_guest(korvel_guest* guest,
                                                                              char* error,
                                                                              int32_t error_size);

/* ---- A member-card back end (KorvelHost --mode 3) --------------------------------- */

/* The settings dialog (as above), and the test dialog's three buttons: window thread. */
typedef int32_t(KORVEL_BACKEND_CALL* korvel_member_command_fn)(char* error, int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_show_settings(char* error,
                                                                              int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_open_port(char* error,
                                                                          int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_close_port(char* error,
                                                                           int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_beep(char* error,
                                                                     int32_t error_size);

/* Writes a member card. For a "WriteMemberCard" request card_no is the request's second
 * element and extra_a, extra_b, extra_c its third to fifth (never null); the test dialog
 * passes its card number (null when empty) and null extras. What the extras mean is the
 * library's own. channel: -1 the hotel's own member card (the default), 11 the alliance
 * card; any other value a request carries is passed on. */
typedef int32_t(KORVEL_BACKEND_CALL* korvel_member_write_card_fn)(
    const char* card_no, const char* extra_a, const char* extra_b, const char* extra_c,
    int32_t channel, char* error, int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL
korvel_member_write_card(const char* card_no, const char* extra_a, const char* extra_b,
                         const char* extra_c, int32_t channel, char* error, int32_t error_size);

/* Reads the member card on the reader. read_flag is 1 exactly when a "ReadMemberCard"
 * request's second element is the integer 1, else 0. The host sets the five texts to
 * null; the library points them at its texts (or leaves any null). Of card_no the reply
 * keeps only the ASCII digits and letters. After a result other than KORVEL_BACKEND_OK
 * the texts are not read. */
typedef int32_t(KORVEL_BACKEND_CALL* korvel_member_read_card_fn)(
    int32_t read_flag, const char** card_no, const char** password, const char** expire_date,
    const char** guest_name, const char** score, int32_t channel, char* error, int32_t error_size);
KORVEL_BACKEND_EXPORT int32_t KORVEL_BACKEND_CALL korvel_member_read_card(
    int32_t read_flag, const char** card_no, const char** password, const char** expire_date,
    const char** guest_name, const char** score, int32_t channel, char* error, int32_t error_size);

#ifdef __cplusplus
}
#endif

#endif /* KORVEL_BACKEND_H */
