// The "Network connection" dialog: a connections list, the sessions found on the chosen
// connection (refreshed every 3000 ms), the session name, a direct address, Host and Join.
#pragma once

#include "network/transport.h"

namespace tools {

// Shows the dialog until a session is hosted or joined (true) or Escape ends it (false).
bool network_dialog(const net::TransportSettings& settings);

}  // namespace tools
