/*
 * Parses opencomm's settings text into a device path and line parameters. ParsePortSettings finds
 * where the port name ends, then PortPath turns the name into a path and LineParameters checks and
 * stores baud, parity, data bits and stop bits. When the text gives no line parameters, `settings`
 * keeps the line values it already held.
 */
#include "encoder/rfdll/PortSettings.h"

#include <charconv>
#include <vector>

#include "encoder/EncoderProtocol.h"
#include "platform/SerialPort.h"

namespace korvel::encoder {
namespace {

constexpr unsigned kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// A decimal number of at most `max_digits` digits, or -1.
long Decimal(std::string_view text, size_t max_digits) {
  if (text.size() > max_digits) return -1;
  unsigned value = 0;
  const char* end = text.data() + text.size();
  // from_chars into an unsigned value refuses a sign and an empty text, and the digit cap keeps
  // the value in range: "" gives -1 and "0" gives 0.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end ? static_cast<long>(value) : -1;
}

bool IsDevicePath(std::string_view name) { return name.find_first_of("/\\") != name.npos; }

bool PortPath(std::string_view name, std::string& path) {
  if (IsDevicePath(name)) {
    path = name;
    return true;
  }
  // OR-ing with 0x20 folds capitals to lower case, so "COM" and "com" both match; a size of at
  // least 4 demands something after the letters.
  if (name.size() < 4 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' ||
      (name[2] | 0x20) != 'm') {
    return false;
  }
  // Leading zeros are read, so "com01" is port 1, while "com0" and names with more than six digits
  // are refused.
  const long number = Decimal(name.substr(3), 6);
  if (number < 1) return false;
  path = platform::SerialPort::DevicePath(number);
  return true;
}

bool LineParameters(std::string_view text, PortSettings& settings) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    // With no comma left, comma - start is huge and substr takes the rest: "9600,n,8,1" gives four
    // parts, while "9600,n,8" gives three and is refused.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4 || parts[1].size() != 1) return false;
  const long baud = Decimal(parts[0], 6);
  bool known_baud = false;
  for (unsigned b : kBauds) known_baud = known_baud || baud == static_cast<long>(b);
  // One character folded to lower case, so "N", "E" and "O" are accepted as well.
  const char parity = static_cast<char>(parts[1][0] | 0x20);
  const long data_bits = Decimal(parts[2], 1);
  const long stop_bits = Decimal(parts[3], 1);
  if (!known_baud || (parity != 'n' && parity != 'e' && parity != 'o') || data_bits < 5 ||
      data_bits > 8 || (stop_bits != 1 && stop_bits != 2)) {
    return false;
  }
  // Written only after every check has passed, so a refused text leaves `settings` as it was.
  settings.baud = static_cast<unsigned>(baud);
  settings.parity = parity;
  settings.data_bits = static_cast<int>(data_bits);
  settings.stop_bits = static_cast<int>(stop_bits);
  return true;
}

}  // namespace

int32_t ParsePortSettings(std::string_view text, PortSettings& settings) {
  size_t colon = text.find(':');
  // Without a colon, substr(0, npos) is the whole text.
  if (IsDevicePath(text.substr(0, colon))) {
    // A device path may hold colons itself
    // (/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0): the line parameters are what
    // follows the last one, when it reads as such.
    colon = text.rfind(':');
    PortSettings probe;
    // When what follows the last colon is not line parameters, the whole text is the path: in the
    // by-path example it is "1.0-port0", so colon becomes npos.
    if (colon != text.npos && !LineParameters(text.substr(colon + 1), probe)) colon = text.npos;
  }
  // The name is checked first, so a bad name answers kResultNoEncoder even when the line
  // parameters are bad too.
  if (!PortPath(text.substr(0, colon), settings.path)) return kResultNoEncoder;
  if (colon != std::string_view::npos && !LineParameters(text.substr(colon + 1), settings)) {
    return kResultBadSettings;
  }
  return 0;
}

}  // namespace korvel::encoder
