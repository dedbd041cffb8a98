// The "Network connection" dialog, driven by input scripts: choosing the connection lists the
// sessions of the LAN, Host opens one, a bad direct address is refused and the dialog stays.
#include <unistd.h>

#include "network/session.h"
#include "network/transport.h"
#include "tests/tools/gui_fixture.h"
#include "tests/tools/gui_golden.h"
#include "tools/network_dialog.h"

namespace {

using gui_test::click_at;
using gui_test::GuiTest;
using gui_test::key_at;

// Ports of this test process, apart from those of tests running beside it and below the
// ephemeral ports.
net::TransportSettings test_settings() {
  net::TransportSettings s;
  s.port = uint16_t(30000 + getpid() % 600 * 4);
  s.discovery_port = uint16_t(s.port + 1);
  return s;
}

// Centres of the dialog's parts.
constexpr int kConnectionX = 400, kConnectionY = 84;
constexpr int kFirstRowY = 142;
constexpr int kNameY = 301, kAddressY = 333;
constexpr int kHostX = 230, kJoinX = 410, kButtonsY = 403;

// The second menu item: the local network.
int menu_item_y(int item) {
  const int pitch = overlay::font_metrics().height + 9;
  const int top = (overlay::kCanvasHeight - 2 * pitch) / 2;
  return top + (item - 1) * pitch + pitch / 2;
}

TEST_F(GuiTest, GoldenNetworkDialogListsTheSessionsOfTheLan) {
  const net::TransportSettings settings = test_settings();
  ASSERT_TRUE(net::host_session("Friday racing", settings));
  ASSERT_TRUE(open(click_at(20, kConnectionX, kConnectionY) + click_at(40, 320, menu_item_y(2)) +
                   click_at(60, 200, kFirstRowY) + click_at(70, 300, kAddressY) +
                   "80 text 10.0.0.7\n" + "100 mouse 420 250\n"));
  EXPECT_FALSE(tools::network_dialog(settings, "Race night"));  // the script ends without Host or Join
  EXPECT_EQ(gui_test::compare_golden("network_dialog", platform::front_buffer()), "");
  net::close_session();
}

TEST_F(GuiTest, GoldenNetworkDialogOpensWithoutAConnection) {
  // Name, address, Host and Join stay off until a connection is chosen.
  ASSERT_TRUE(open("10 mouse 500 200\n"));
  EXPECT_FALSE(tools::network_dialog(test_settings(), "Race night"));
  EXPECT_EQ(gui_test::compare_golden("network_dialog_start", platform::front_buffer()), "");
}

TEST_F(GuiTest, NetworkDialogHostsAndRefusesABadAddress) {
  const net::TransportSettings settings = test_settings();
  // Host and Join do nothing before a connection is chosen; Escape leaves without a session.
  ASSERT_TRUE(open(click_at(20, kHostX, kButtonsY) + key_at(30, tools::scan::kEscape)));
  EXPECT_FALSE(tools::network_dialog(settings, "Race night"));
  EXPECT_FALSE(net::session_open());

  // A direct address that names nothing: the error box, then the dialog again. Host is off
  // while the name is empty; with a name, while another program holds the port, it fails with
  // the error box and the dialog stays.
  auto blocker = platform::make_enet_host();
  ASSERT_TRUE(blocker->open(settings.port, 1, 0));
  const std::string connect = click_at(20, kConnectionX, kConnectionY) + click_at(40, 320, menu_item_y(2));
  ASSERT_TRUE(open(connect + click_at(60, 300, kAddressY) + "70 text no.such.host.invalid\n" +
                   click_at(100, kJoinX, kButtonsY) + key_at(130, tools::scan::kEnter) +
                   click_at(150, kHostX, kButtonsY) + click_at(160, 300, kNameY) + "170 text x\n" +
                   click_at(180, kHostX, kButtonsY) + key_at(200, tools::scan::kEnter) +
                   key_at(230, tools::scan::kEscape)));
  EXPECT_FALSE(tools::network_dialog(settings, ""));
  EXPECT_FALSE(net::session_open());

  // With the port free, Host opens a session named by the name field.
  blocker.reset();
  ASSERT_TRUE(open(connect + click_at(60, kHostX, kButtonsY)));
  EXPECT_TRUE(tools::network_dialog(settings, "Race night"));
  EXPECT_TRUE(net::session_open());
  EXPECT_TRUE(net::state().host);
  net::close_session();
  EXPECT_FALSE(net::session_open());
}

}  // namespace
