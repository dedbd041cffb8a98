#include "tools/network_dialog.h"

namespace tools {

bool network_dialog(const net::TransportSettings&) { return false; }

}  // namespace tools
