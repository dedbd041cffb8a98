// Network play at engine start: "netmode.ini" in the base folder opens the connection dialog;
// --net-host, --net-join and --net-lan open or join a session without it. The session lasts
// until the engine ends.
#pragma once

namespace shell {

// Opens the session the options or the dialog choose. False when the engine must end
// ("Could not connect, launch anyway?" answered with Cancel).
bool start_network();
void stop_network();

}  // namespace shell
