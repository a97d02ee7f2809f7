#pragma once

// The simulated phone's adb transport, shared by the phone on TCP (fake_adbd) and the phone
// that pairs first (fake_pairing_phone): adb's protocol without authentication (CNXN with
// version 0x01000001 and a banner without `shell_v2`, OPEN `shell:` answered with OKAY, WRTE
// chunks paced by the host's OKAY, CLSE), answering the inspection's commands, batched or
// not, from the fixtures. Plain C++ and POSIX sockets, no Qt.

#include <csignal>
#include <functional>
#include <string>

namespace fakeadbd {

// The folder of tests/fixtures the phone's answers come from.
void setFixtures(const std::string& folder);

// A TCP socket listening on 127.0.0.1:`port` (0: a free one), or -1 with errno set.
int listenOnLoopback(int port);
// The port a socket is bound to.
int boundPort(int fd);

// Serves adb's transport on `listener` until `stop` is set: every connection is its own
// stream of messages, polled every 200 ms. A connection that arrives while `admit` says no is
// closed at once, as a phone closes its port to a host it does not know.
void serve(int listener, const volatile std::sig_atomic_t& stop,
           const std::function<bool()>& admit = {});

} // namespace fakeadbd
