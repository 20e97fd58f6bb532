/*
 * Loads a back-end library and refuses it at start-up. A missing file, a load failure or another
 * version each become a TBackEndLibraryError naming the file. VersionRefusal tells a
 * calling-convention mismatch apart from another interface version.
 */
#include "backend/BackEndLibrary.h"

#include <filesystem>

#include "platform/LoadableModule.h"
#include "platform/Utf8Path.h"

namespace {

constexpr int32_t kConventionFlag = KORVEL_BACKEND_CDECL_FLAG;

std::string ConventionName(int32_t version) {
  return version & kConventionFlag ? "__cdecl" : "__stdcall";
}

}  // namespace

std::string VersionRefusal(int32_t version, int32_t wanted) {
  if (version == wanted) return {};
  // Masking the convention flag compares interface numbers alone: 257 against a wanted 1 differs
  // only by the flag 0x100, so the message names the two conventions.
  if ((version & ~kConventionFlag) == (wanted & ~kConventionFlag))
    return "its functions are " + ConventionName(version) + " and this host calls them " +
           ConventionName(wanted) + " (build it with the convention korvel_backend.h states)";
  return "it speaks back-end interface version " + std::to_string(version) +
         " and this host version " + std::to_string(wanted);
}

TBackEndLibrary::TBackEndLibrary(const std::string& path) : path_(path) {
  // The error code stops exists from throwing; a path it cannot inspect counts as missing.
  std::error_code ignored;
  if (!std::filesystem::exists(korvel::platform::PathOf(path), ignored))
    throw TBackEndLibraryError("The back end " + path +
                               " cannot be loaded: there is no such file.");
  try {
    module_ = std::make_unique<korvel::platform::LoadableModule>(path);
  } catch (const korvel::platform::ModuleError& error) {
    throw TBackEndLibraryError("The back end " + path + " cannot be loaded: " + error.what());
  }
  const auto version = Find<korvel_backend_version_fn>("korvel_backend_version");
  // Only the version function is looked up here; the functions of a mode are found later through
  // Find.
  const std::string refusal = VersionRefusal(version());
  if (!refusal.empty())
    throw TBackEndLibraryError("The back end " + path + " cannot serve: " + refusal + ".");
}

TBackEndLibrary::~TBackEndLibrary() = default;

void* TBackEndLibrary::Entry(const char* name) const {
  try {
    return module_->Entry(name);
  } catch (const korvel::platform::ModuleError&) {
    throw TBackEndLibraryError("The back end " + path_ + " has no function " + name +
                               ": it is no back end of this kind, or not of this version.");
  }
}
