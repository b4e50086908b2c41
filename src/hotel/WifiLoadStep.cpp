/*
 * Adds a model-load step that only calls start and always reports success, so WiFi never fails the
 * load.
 */
#include "hotel/WifiLoadStep.h"

namespace zy {

void AttachWifiStartup(PbxModel& model, std::function<void()> start) {
  model.AddLoadStep(kWifiLoadStepPlace, [start = std::move(start)](LinkClient&, bool) {
    if (start) start();
    return true;
  });
}

}  // namespace zy
