// How librfdll reads the settings text given to opencomm, "<port>:<baud>,<parity>,<data
// bits>,<stop bits>" such as "COM1:9600,n,8,1".
//
// The port: a name holding "/" or "\" is a device path (/dev/ttyUSB0, \\.\COM15), which
// may hold colons of its own: its line parameters follow the last colon, when what
// follows it reads as such. "COMn" (any letter case, n read as a decimal number, so
// "com01" is COM1) is the system's device of that port (platform::SerialPort::DevicePath).
// Without line parameters the line is 9600,n,8,1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SerialPort.h"

namespace korvel::encoder {

using PortSettings = platform::SerialSettings;

// 0 with `settings` filled; kResultNoEncoder when the name is no port;
// kResultBadSettings when the line parameters are not ones a serial line takes.
int32_t ParsePortSettings(std::string_view text, PortSettings& settings);

}  // namespace korvel::encoder
