#include "encoder/EncoderCalls.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#if defined(_WIN32) && !defined(_WIN64)
#define KORVEL_EITHER_CONVENTION 1
#else
#include "encoder/EncoderLibrary.h"
#endif

namespace korvel::encoder {
namespace {

std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

ConventionObserver& Observer() {
  static ConventionObserver observer;
  return observer;
}

}  // namespace

void SetConventionObserver(ConventionObserver observer) {
  std::lock_guard<std::mutex> lock(ObserverMutex());
  Observer() = std::move(observer);
}

const char* ConventionName(Convention convention) {
  return convention == Convention::kStdcall ? "__stdcall" : "__cdecl";
}

#ifndef KORVEL_EITHER_CONVENTION

int opencomm(const char* settings) { return ::opencomm(settings); }
int closecomm(int handle) { return ::closecomm(handle); }
int dv_beep(int handle, int duration) { return ::dv_beep(handle, duration); }
int wrkey_t5557(int handle, unsigned char* block) { return ::wrkey_t5557(handle, block); }
int rdkey_t5557(int handle, unsigned char* block) { return ::rdkey_t5557(handle, block); }

#else

}  // namespace korvel::encoder

// The libraries' functions as their import libraries name them (plain, undecorated). They are
// declared with no arguments only to take their addresses: every call goes through the thunk.
extern "C" {
void opencomm();
void closecomm();
void dv_beep();
void wrkey_t5557();
void rdkey_t5557();
// Pushes `count` 32-bit `arguments` (the first pushed last, as both conventions want), calls
// `function` with the stack 16-byte aligned at the call, puts the stack pointer back as it was
// before the arguments and answers the function's result. `*taken` is how many bytes of
// arguments the function took off the stack itself: all of them for __stdcall, none for
// __cdecl.
int korvel_call_either_convention(void (*function)(), const uint32_t* arguments, int count,
                                  int* taken);
}

// ebx, esi and ebp survive the call in both conventions: esi keeps the stack as it was before
// the arguments, ebx the stack at the call, so the callee's own adjustment can be measured.
asm(R"(
  .text
  .globl _korvel_call_either_convention
  .def _korvel_call_either_convention; .scl 2; .type 32; .endef
_korvel_call_either_convention:
  pushl %ebp
  movl %esp, %ebp
  pushl %esi
  pushl %ebx
  movl %esp, %esi
  movl 16(%ebp), %ecx
  movl 12(%ebp), %edx
  leal (,%ecx,4), %eax
  subl %eax, %esp
  andl $-16, %esp
  addl %eax, %esp
  testl %ecx, %ecx
  jz 2f
1:
  pushl -4(%edx,%ecx,4)
  decl %ecx
  jnz 1b
2:
  movl %esp, %ebx
  call *8(%ebp)
  movl %esp, %ecx
  subl %ebx, %ecx
  movl 20(%ebp), %edx
  movl %ecx, (%edx)
  movl %esi, %esp
  popl %ebx
  popl %esi
  popl %ebp
  ret
)");

namespace korvel::encoder {
namespace {

enum Library { kRfdll, kHotel1 };
constexpr const char* kLibraryNames[] = {"rfdll.dll", "hotel1.dll"};

// Whether a library's convention was told: once, at its first call.
std::atomic<bool> told[2];

template <typename... Arguments>
int Call(Library library, void (*function)(), Arguments... values) {
  const uint32_t arguments[] = {static_cast<uint32_t>(values)...};
  constexpr int count = sizeof...(values);
  int taken = 0;
  const int result = korvel_call_either_convention(function, arguments, count, &taken);
  if (!told[library].exchange(true)) {
    const Convention convention = taken == 0 ? Convention::kCdecl : Convention::kStdcall;
    std::lock_guard<std::mutex> lock(ObserverMutex());
    if (Observer()) Observer()(kLibraryNames[library], convention);
  }
  return result;
}

uint32_t Word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

}  // namespace

int opencomm(const char* settings) { return Call(kRfdll, ::opencomm, Word(settings)); }
int closecomm(int handle) { return Call(kRfdll, ::closecomm, handle); }
int dv_beep(int handle, int duration) { return Call(kRfdll, ::dv_beep, handle, duration); }
int wrkey_t5557(int handle, unsigned char* block) {
  return Call(kHotel1, ::wrkey_t5557, handle, Word(block));
}
int rdkey_t5557(int handle, unsigned char* block) {
  return Call(kHotel1, ::rdkey_t5557, handle, Word(block));
}

#endif

}  // namespace korvel::encoder
