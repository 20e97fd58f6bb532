// How the programs call the five functions of the encoder libraries (encoder/EncoderLibrary.h
// says what each does and returns): the same names and arguments, bound when the program
// loads, in korvel::encoder.
//
// A hotel's encoder vendor ships 32-bit rfdll.dll and hotel1.dll built __stdcall (the callee
// takes its arguments off the stack) or __cdecl (the caller does), and one build must serve
// either. On 32-bit Windows each call therefore goes through a small thunk that puts the stack
// pointer back where it was before the arguments, whatever the callee took off, and learns
// from the callee's stack which convention the library follows. Elsewhere there is one
// convention and the calls go straight through.
//
// Thread-safe as the libraries are; no function throws.
#pragma once

#include <functional>

namespace korvel::encoder {

int opencomm(const char* settings);
int closecomm(int handle);
int dv_beep(int handle, int duration);
int wrkey_t5557(int handle, unsigned char* block);
int rdkey_t5557(int handle, unsigned char* block);

enum class Convention { kStdcall, kCdecl };

// `library` ("rfdll.dll" or "hotel1.dll") follows `convention`: told once per library, at the
// first call into it, on 32-bit Windows only, on the calling thread.
using ConventionObserver = std::function<void(const char* library, Convention convention)>;

// Installs the observer, replacing any before (an empty one tells nobody). Set it before the
// first call; the observer must not call into the libraries.
void SetConventionObserver(ConventionObserver observer);

// "__stdcall" or "__cdecl".
const char* ConventionName(Convention convention);

}  // namespace korvel::encoder
