/*
 * Finds korvel-status-http.so, loads it once into a function-local static and returns the table
 * its KorvelStatusHttp entry gives; a loading failure becomes a std::runtime_error naming the
 * path.
 */
#include <filesystem>
#include <stdexcept>

#include "host/StatusHttp.h"
#include "platform/LoadableModule.h"
#include "platform/Process.h"
#include "platform/Utf8Path.h"

namespace {

constexpr char kModuleName[] = "korvel-status-http.so";

// Beside the program (the build tree), then in the library folder's korvel/ (an
// installation).
std::filesystem::path ModulePath() {
  const std::filesystem::path program_folder =
      korvel::platform::PathOf(korvel::platform::ProgramFolder());
  const std::filesystem::path beside = program_folder / kModuleName;
  if (std::filesystem::exists(beside)) return beside;
  return program_folder / KORVEL_BIN_TO_LIB / kModuleName;
}

const TStatusHttp& Load() {
  const std::filesystem::path path = ModulePath();
  try {
    // Stays loaded until the program ends. If loading throws, neither this static nor the one in
    // StatusHttp is set, so a later call tries to load again.
    static const korvel::platform::LoadableModule module(path.string());
    using TEntry = const TStatusHttp* (*)();
    return *reinterpret_cast<TEntry>(module.Entry("KorvelStatusHttp"))();
  } catch (const korvel::platform::ModuleError& error) {
    throw std::runtime_error("The status view cannot be served or asked (" + path.string() +
                             "): " + error.what());
  }
}

}  // namespace

const TStatusHttp& StatusHttp() {
  // Loaded once, by whichever thread asks first.
  static const TStatusHttp& entries = Load();
  return entries;
}
