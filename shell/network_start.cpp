// Starting network play from the command-line options or the connection dialog, and ending it.
#include "shell/network_start.h"

#include <cstdio>
#include <string>

#include "core/config.h"
#include "core/files.h"
#include "network/session.h"
#include "network/transport.h"
#include "project/project_file.h"
#include "shell/session.h"
#include "tools/gui.h"
#include "tools/network_dialog.h"

namespace shell {
namespace {

constexpr int kLanSearchMs = 3000;
constexpr int kLanSearches = 4;

// The layout of the project this run plays, so that the host can refuse a joiner whose
// project differs (0 when no project is named).
uint32_t planned_layout() {
  const Session& s = session();
  if (s.project_path.empty() || !core::file_exists(s.project_path)) return 0;
  project::project_load(s.project_path, project::BrainCopies::none);
  return net::layout_of_lines();
}

bool launch_anyway() {
  return tools::engine_message("Could not connect, launch anyway?", {" OK ", " CANCEL "}) == 1;
}

// An unattended start from the command line.
bool start_from_options(const net::TransportSettings& settings) {
  const Session& s = session();
  if (!s.net_host.empty()) {
    if (net::host_session(s.net_host, settings)) {
      if (s.verbose) std::fprintf(stderr, "zuvel: hosting the session %s\n", s.net_host.c_str());
      return true;
    }
    tools::engine_message(net::last_error(), {" OK "});
    return false;
  }
  platform::NetAddress to;
  if (!s.net_join.empty()) {
    if (!platform::parse_address(s.net_join, settings.port, to)) {
      tools::engine_message("Could not join session!|No such address: " + s.net_join, {" OK "});
      return false;
    }
  } else {
    bool found = false;
    for (int k = 0; k < kLanSearches && !found; ++k) {
      const std::vector<net::SessionInfo> sessions = net::find_sessions(settings, kLanSearchMs);
      if (!sessions.empty()) {
        to = sessions.front().address;
        found = true;
      }
    }
    if (!found) {
      tools::engine_message("Could not find host!", {" OK "});
      return false;
    }
  }
  if (net::join_session(to, settings) == net::JoinResult::joined) {
    if (s.verbose)
      std::fprintf(stderr, "zuvel: joined the session at %s as member %u\n",
                   platform::address_text(to).c_str(), unsigned(net::join_sequence()));
    return true;
  }
  tools::engine_message(net::last_error(), {" OK "});
  return false;
}

}  // namespace

bool start_network() {
  const Session& s = session();
  const bool options = !s.net_host.empty() || !s.net_join.empty() || s.net_lan;
  if (!options && !core::file_exists(core::config().base + "netmode.ini")) return true;
  net::state().reset();
  net::state().drop_every = s.net_drop;
  net::TransportSettings settings;
  if (s.net_port) settings.port = uint16_t(s.net_port);
  if (s.net_lan_port) settings.discovery_port = uint16_t(s.net_lan_port);
  settings.layout = planned_layout();
  const bool connected = options ? start_from_options(settings) : tools::network_dialog(settings, tools::computer_name());
  if (connected) return true;
  net::close_session();
  return launch_anyway();
}

void stop_network() {
  if (!net::session_open()) return;
  const net::NetState& n = net::state();
  if (session().verbose)
    std::fprintf(stderr, "zuvel: network: %llu state messages (%llu bytes) sent, %llu (%llu bytes) taken\n",
                 (unsigned long long)n.messages_sent, (unsigned long long)n.bytes_sent,
                 (unsigned long long)n.messages_received, (unsigned long long)n.bytes_received);
  net::close_session();
}

}  // namespace shell
