// The five functions of the encoder libraries, bound when a program loads. librfdll holds
// the serial link to the card encoder, libhotel1 writes and reads T5557 key cards through
// it. Results are those the callers test; the failure codes are listed with the encoder
// protocol (platform/EncoderProtocol.h). No function throws.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Opens the port named by `settings`, "<port>:<baud>,<parity>,<data bits>,<stop bits>"
// such as "COM1:9600,n,8,1". Greater than 0: the port is open and this is its handle;
// 0 or less: it did not open (no port, or no encoder answering on it).
int opencomm(const char* settings);

// Closes the port; greater than 0 when it was open.
int closecomm(int handle);

// Sounds the encoder's buzzer; 0 when the encoder did.
int dv_beep(int handle, int duration);

// Writes the 24-byte key card block onto the card lying on the encoder; 0 when written.
int wrkey_t5557(int handle, unsigned char* block);

// Reads the card lying on the encoder into the 24 bytes at `block` (nothing more is
// written there, and nothing at all on failure); 0 when read, else the failure code.
int rdkey_t5557(int handle, unsigned char* block);

#ifdef __cplusplus
}
#endif
