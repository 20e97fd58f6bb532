// The five functions of the encoder libraries, bound when a program loads. librfdll holds
// the serial link to the card encoder, libhotel1 writes and reads T5557 key cards through
// it. Results are those the callers test; the failure codes are listed with the encoder
// protocol (encoder/EncoderProtocol.h). No function throws.
//
// On 32-bit Windows the calling convention must be the one the encoder vendor's DLLs were
// built with: __stdcall, or __cdecl when KORVEL_ENCODER_CDECL is defined (the build option
// KORVEL_ENCODER_CALLCONV). Elsewhere there is only one convention.
#pragma once

#if defined(_WIN32) && defined(KORVEL_ENCODER_CDECL)
#define KORVEL_ENCODER_CALL __cdecl
#elif defined(_WIN32)
#define KORVEL_ENCODER_CALL __stdcall
#else
#define KORVEL_ENCODER_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens the port named by `settings`, "<port>:<baud>,<parity>,<data bits>,<stop bits>"
// such as "COM1:9600,n,8,1". Greater than 0: the port is open and this is its handle;
// 0 or less: it did not open (no port, or no encoder answering on it).
int KORVEL_ENCODER_CALL opencomm(const char* settings);

// Closes the port; greater than 0 when it was open.
int KORVEL_ENCODER_CALL closecomm(int handle);

// Sounds the encoder's buzzer; 0 when the encoder did.
int KORVEL_ENCODER_CALL dv_beep(int handle, int duration);

// Writes the 24-byte key card block onto the card lying on the encoder; 0 when written.
int KORVEL_ENCODER_CALL wrkey_t5557(int handle, unsigned char* block);

// Reads the card lying on the encoder into the 24 bytes at `block` (nothing more is
// written there, and nothing at all on failure); 0 when read, else the failure code.
int KORVEL_ENCODER_CALL rdkey_t5557(int handle, unsigned char* block);

#ifdef __cplusplus
}
#endif
