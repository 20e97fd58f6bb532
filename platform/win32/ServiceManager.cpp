#include "platform/ServiceManager.h"

namespace korvel::platform {

// Windows has no notify socket to tell.
void TellServiceReady() {}

void TellServiceStopping() {}

}  // namespace korvel::platform
