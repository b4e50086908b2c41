// The creation of a room's WiFi account for a dialog: the requests run on a
// worker thread under the wait cursor while the window thread keeps
// painting and answering the screen reader (input to the dialog's windows is
// held back until the creation has ended).
//
// Threading: window thread; the gateway's requests run on a thread of their
// own.
#pragma once

#include <string_view>

#include "hotel/WifiGateway.h"

class QWidget;

namespace zy::ui {

// WifiGateway::CreateAccount on a worker, waited for with the wait cursor.
// `blocked` (may be null) is disabled meanwhile.
WifiAccount CreateWifiAccountWaiting(QWidget* blocked, WifiGateway& gateway,
                                     const WifiConfig& config, std::string_view room,
                                     int32_t planId);

}  // namespace zy::ui
