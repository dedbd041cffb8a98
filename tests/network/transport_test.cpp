// The platform's ENet host on 127.0.0.1: connections carry the application's magic number and
// others are refused without being reported; both channels deliver.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include "platform/network.h"

namespace {

using platform::NetEvent;

// Polls both hosts until `a` has reported `want` events or about `ms` milliseconds passed;
// the events of `a` are returned.
std::vector<NetEvent> run(platform::NetHost& a, platform::NetHost& b, int ms, size_t want = 1000) {
  std::vector<NetEvent> got;
  NetEvent e;
  for (int t = 0; t < ms && got.size() < want; t += 2) {
    while (a.poll(e)) got.push_back(e);
    while (b.poll(e)) {
    }
    timespec d{0, 2000000};
    nanosleep(&d, nullptr);
  }
  return got;
}

TEST(Transport, ConnectionsWithoutTheMagicNumberAreRefused) {
  // The port scheme of the network play tests, at an offset they leave free.
  const uint16_t port = uint16_t(10000 + getpid() % 2000 * 10 + 2);
  auto host = platform::make_enet_host();
  ASSERT_TRUE(host->open(port, 8, 0x5BFDB060));
  host->set_peer_timeout(2000);

  auto stranger = platform::make_enet_host();
  ASSERT_TRUE(stranger->open(0, 1, 0x12345678));
  ASSERT_GE(stranger->connect(platform::NetAddress{0x7F000001, port}, 1000), 0);
  for (const NetEvent& e : run(*host, *stranger, 400))
    EXPECT_NE(e.kind, NetEvent::Kind::connected) << "a stranger got in";

  auto friendly = platform::make_enet_host();
  ASSERT_TRUE(friendly->open(0, 1, 0x5BFDB060));
  const int peer = friendly->connect(platform::NetAddress{0x7F000001, port}, 1000);
  ASSERT_GE(peer, 0);
  std::vector<NetEvent> got = run(*host, *friendly, 5000, 1);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].kind, NetEvent::Kind::connected);
  const uint8_t hello[3] = {1, 2, 3};
  friendly->send(peer, platform::kReliableChannel, hello, 3);
  std::vector<uint8_t> big(9000, 7);  // above the MTU: fragments
  friendly->send(peer, platform::kStateChannel, big.data(), big.size());
  friendly->flush();
  got = run(*host, *friendly, 5000, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].channel, platform::kReliableChannel);
  EXPECT_EQ(got[0].data, std::vector<uint8_t>(hello, hello + 3));
  EXPECT_EQ(got[1].channel, platform::kStateChannel);
  EXPECT_EQ(got[1].data, big);

  friendly->disconnect(peer, false);
  got = run(*host, *friendly, 5000, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, NetEvent::Kind::disconnected);
}

TEST(Transport, AddressesParse) {
  platform::NetAddress a;
  ASSERT_TRUE(platform::parse_address("192.168.1.20", 28760, a));
  EXPECT_EQ(a.ip, 0xC0A80114u);
  EXPECT_EQ(a.port, 28760);
  ASSERT_TRUE(platform::parse_address("10.0.0.7:29000", 28760, a));
  EXPECT_EQ(platform::address_text(a), "10.0.0.7:29000");
  for (const char* bad : {"", ":80", "1.2.3.4:", "1.2.3.4:0", "1.2.3.4:65536", "1.2.3.4:8x"})
    EXPECT_FALSE(platform::parse_address(bad, 28760, a)) << bad;
}

}  // namespace
