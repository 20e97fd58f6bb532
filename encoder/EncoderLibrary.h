// The five functions of the encoder libraries, as librfdll and libhotel1 define them.
// librfdll holds the serial link to the card encoder, libhotel1 writes and reads T5557 key
// cards through it. Results are those the callers test; the failure codes are listed with
// the encoder protocol (encoder/EncoderProtocol.h). No function throws.
//
// Programs call them through encoder/EncoderCalls.h, which also serves a vendor's DLLs of
// either calling convention. Ours are __stdcall on 32-bit Windows, as vendors mostly build
// theirs; elsewhere there is only one convention.
#pragma once

#ifdef _WIN32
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
