/*
 * Finds the Qt windows module, loads it and calls its exported factory to make the view. A load
 * failure becomes a runtime_error that names the module's path and points the operator to
 * --headless.
 */
#include "app/QtWindowsModule.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/LoadableModule.h"
#include "platform/Process.h"

namespace {

constexpr char kModuleName[] = "korvel-qt-windows.so";
constexpr char kFactoryEntry[] = "KorvelQtWindowsFactory";

std::filesystem::path ModulePath() {
  const std::filesystem::path program_folder = korvel::platform::ProgramFolder();
  const std::filesystem::path beside = program_folder / kModuleName;
  // A copy beside the program wins over the installed one, so a build tree uses its own module.
  if (std::filesystem::exists(beside)) return beside;
  return program_folder / KORVEL_BIN_TO_LIB / "korvel" / kModuleName;
}

}  // namespace

std::unique_ptr<TWindowedView> LoadQtWindows(int& argc, char** argv) {
  const std::filesystem::path path = ModulePath();
  try {
    // Static: loaded by the first call that succeeds and kept until the process ends, as the views
    // it makes run its code.
    static const korvel::platform::LoadableModule module(path.string());
    using TFactoryEntry = TMakeWindowedView* (*)();
    const auto factory = reinterpret_cast<TFactoryEntry>(module.Entry(kFactoryEntry));
    return factory()(argc, argv);
  } catch (const korvel::platform::ModuleError& error) {
    throw std::runtime_error("The windows cannot be shown (" + path.string() +
                             "): " + error.what() + ". Run with --headless without them.");
  }
}
