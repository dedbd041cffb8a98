// The "Network connection" dialog: a connections list, the sessions found on the chosen
// connection (refreshed every 3000 ms), the session name, a direct address, Host and Join.
#pragma once
#include <string>

#include "network/transport.h"

namespace tools {

// Shows the dialog until a session is hosted or joined (true) or Escape ends it (false).
// The name field starts with `name` (at most 200 characters).
bool network_dialog(const net::TransportSettings& settings, const std::string& name);
// The computer's name, or "Session".
std::string computer_name();

}  // namespace tools
