/*
 * Plays the phone's end of adb's transport over plain sockets and answers shell commands with
 * canned text. A single-threaded poll loop gathers received bytes for each connection, cuts whole
 * messages from them and dispatches these. Opening a shell service runs its command line to the
 * end at once and stores the output in a stream, which then leaves chunk by chunk, each after the
 * host's OKAY for the one before. A false from any step travels back to the loop, which closes
 * that socket. The fixture folder is shared by all connections and must be set before serving.
 */
#include "AdbdTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fakeadbd {

namespace {

// Commands travel low byte first: 0x4e584e43 goes out as 43 4e 58 4e, "CNXN" in ASCII.
constexpr uint32_t kCnxn = 0x4e584e43;
constexpr uint32_t kOpen = 0x4e45504f;
constexpr uint32_t kOkay = 0x59414b4f;
constexpr uint32_t kWrte = 0x45545257;
constexpr uint32_t kClse = 0x45534c43;
constexpr uint32_t kVersion = 0x01000001; // checksums may be skipped
constexpr uint32_t kMaxData = 256 * 1024;
// Payload of one WRTE: 10000 bytes of output leave as 4096, 4096 and 1808. The limit in the host's
// CNXN is not read, so this must stay within what a host accepts.
constexpr size_t kChunk = 4096;

std::string g_fixtures;

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Answer {
    std::string output;
    int status = 0;
};

// The phone's answer to one command line, as a stock phone with the app installed and the
// permission not granted.
Answer answer(const std::string& command) {
    const std::string package = "com.corvanta.hezhang";
    if (command == "getprop") {
        return {readFile(g_fixtures + "/getprop/xiaomi_hyperos2.txt"), 0};
    }
    if (command == "am get-current-user") {
        return {"0\n", 0};
    }
    // The package asked for is not compared: whatever follows this prefix, the app is listed.
    if (command.rfind("pm list packages --user 0 ", 0) == 0) {
        return {"package:" + package + "\n", 0};
    }
    if (command == "dumpsys package " + package) {
        return {readFile(g_fixtures + "/dumpsys/denied_user0.txt"), 0};
    }
    // Searched for anywhere in the line, so both the "cmd package" and the "pm" form end here.
    if (command.find("check-permission") != std::string::npos) {
        return {"Unknown command: check-permission\n", 255};
    }
    if (command.rfind("echo", 0) == 0) {
        return {command.size() > 5 ? command.substr(5) + "\n" : "\n", 0};
    }
    return {"/system/bin/sh: " + command + ": not found\n", 127};
}

// Runs what the shell service got: commands separated by " ; ", where "echo M$?" prints M
// and the previous command's status, as the phone's shell would. A command's " 2>&1" changes
// nothing here: the canned answers have no error output of their own.
std::string runShell(const std::string& line) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        // Without a separator the whole line is the one part, so there is at least one command to
        // run.
        const size_t at = line.find(" ; ", from);
        parts.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            break;
        }
        from = at + 3;
    }
    std::string out;
    int status = 0;
    for (const std::string& part : parts) {
        // "echo M$?" is 8 long, so substr(5, 1) yields M; after a command that ended with 255 the
        // line printed is "M255". The echo itself succeeds, hence status 0 for what follows.
        if (part.rfind("echo ", 0) == 0 && part.size() > 7 &&
            part.compare(part.size() - 2, 2, "$?") == 0) {
            out += part.substr(5, part.size() - 7) + std::to_string(status) + "\n";
            status = 0;
            continue;
        }
        // Cut off before the lookup, because answer() compares some commands whole and "getprop
        // 2>&1" would not match.
        const std::string redirect = " 2>&1";
        const bool redirected =
            part.size() > redirect.size() &&
            part.compare(part.size() - redirect.size(), redirect.size(), redirect) == 0;
        const Answer a = answer(redirected ? part.substr(0, part.size() - redirect.size()) : part);
        out += a.output;
        status = a.status;
    }
    return out;
}

// One shell service in progress. At most one WRTE is unanswered at a time, and waitingForOkay is
// true exactly while it is. `remote` is the host's id for the stream.
struct Stream {
    uint32_t remote = 0;
    std::string pending; // output not yet sent
    bool waitingForOkay = false;
};

// Owns its socket by convention only: nothing closes `fd` on destruction, serve() does. `in` may
// end in the middle of a message. Ids start at 1 because a refusal sends 0 as "no stream". serve()
// fills the fields by position, so their order matters.
struct Connection {
    int fd = -1;
    std::string in;
    std::map<uint32_t, Stream> streams; // by our local id
    uint32_t nextId = 1;
    bool connected = false;
};

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s.push_back(char((v >> (8 * i)) & 0xff));
    }
}

// Reads what put32() writes; four bytes must exist from `at` on. The uint8_t cast keeps bytes from
// 0x80 up from being sign-extended into the higher bits.
uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | uint8_t(s[at + size_t(i)]);
    }
    return v;
}

// send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished host into
// a false return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The header is six 32-bit words, 24 bytes: command, two arguments, payload length, byte sum and
// the command's complement. For the payload "0\n" the length is 2 and the sum 48 + 10 = 58.
bool sendMessage(int fd, uint32_t command, uint32_t arg0, uint32_t arg1,
                 const std::string& data = {}) {
    std::string m;
    uint32_t sum = 0;
    for (const char c : data) {
        sum += uint8_t(c);
    }
    put32(m, command);
    put32(m, arg0);
    put32(m, arg1);
    put32(m, uint32_t(data.size()));
    put32(m, sum);
    put32(m, command ^ 0xffffffffu);
    return sendAll(fd, m + data);
}

// Sends the stream's next chunk, or closes it when all is sent.
bool pump(Connection& c, uint32_t local) {
    // `local` must be a known stream, since operator[] would create a missing one. The reference
    // dies with the erase below, so the CLSE is sent first.
    Stream& s = c.streams[local];
    if (s.waitingForOkay) {
        return true;
    }
    if (s.pending.empty()) {
        const bool ok = sendMessage(c.fd, kClse, local, s.remote);
        c.streams.erase(local);
        return ok;
    }
    const std::string chunk = s.pending.substr(0, kChunk);
    s.pending.erase(0, chunk.size());
    s.waitingForOkay = true;
    return sendMessage(c.fd, kWrte, local, s.remote, chunk);
}

// In messages from the host arg0 is the host's stream id and arg1 ours; in ours it is the other
// way round. False means that sending failed.
bool handle(Connection& c, uint32_t command, uint32_t arg0, uint32_t arg1,
            const std::string& data) {
    switch (command) {
    case kCnxn: {
        c.connected = true;
        const std::string banner =
            "device::ro.product.name=alioth;ro.product.model=M2012K11AC;ro.product.device="
            "alioth;features=cmd";
        return sendMessage(c.fd, kCnxn, kVersion, kMaxData, banner);
    }
    case kOpen: {
        std::string service = data;
        // The host ends the service name with a NUL; left on, "getprop" would not compare equal.
        while (!service.empty() && service.back() == '\0') {
            service.pop_back();
        }
        const uint32_t local = c.nextId++;
        if (service.rfind("shell:", 0) != 0) {
            return sendMessage(c.fd, kClse, 0, arg0); // refused
        }
        Stream s;
        s.remote = arg0;
        s.pending = runShell(service.substr(6));
        c.streams[local] = s;
        // The OKAY tells the host our id, so it has to precede the first chunk. Empty output is
        // followed by CLSE right away.
        return sendMessage(c.fd, kOkay, local, arg0) && pump(c, local);
    }
    case kOkay: {
        // Looked up with find(): an OKAY can still arrive for a stream already closed, and it must
        // not bring that stream back.
        const auto it = c.streams.find(arg1);
        if (it == c.streams.end()) {
            return true;
        }
        it->second.waitingForOkay = false;
        return pump(c, arg1);
    }
    case kClse: {
        // Output not yet sent is dropped. An unknown id, as in the host's reply to our own CLSE,
        // erases nothing.
        c.streams.erase(arg1);
        return true;
    }
    case kWrte: // input to a shell: none of our commands reads any
        return sendMessage(c.fd, kOkay, arg1, arg0);
    default:
        return true;
    }
}

// Handles every whole message that has arrived; false when the connection is to close.
bool consume(Connection& c) {
    while (c.in.size() >= 24) {
        const uint32_t command = get32(c.in, 0);
        const uint32_t length = get32(c.in, 12);
        // After a bad header the next message's start cannot be found, so the connection ends. The
        // length is checked before waiting for the payload, which bounds what gets buffered.
        if (get32(c.in, 20) != (command ^ 0xffffffffu) || length > kMaxData) {
            return false;
        }
        // The rest is still on its way: with a length of 8 and 30 bytes here, 2 are missing. The
        // bytes stay in place for the next call.
        if (c.in.size() < 24 + length) {
            return true;
        }
        const std::string data = c.in.substr(24, length);
        const uint32_t arg0 = get32(c.in, 4);
        const uint32_t arg1 = get32(c.in, 8);
        c.in.erase(0, 24 + length);
        if (!handle(c, command, arg0, arg1, data)) {
            return false;
        }
    }
    return true;
}

} // namespace

void setFixtures(const std::string& folder) {
    g_fixtures = folder;
}

int listenOnLoopback(int port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return -1;
    }
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        // close() may overwrite errno, which the caller is to read.
        const int error = errno;
        ::close(listener);
        errno = error;
        return -1;
    }
    return listener;
}

int boundPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return int(ntohs(address.sin_port));
}

// The caller keeps `listener`; only accepted connections are closed here. A timeout or an
// interrupted poll() leads back to the check of `stop`.
void serve(int listener, const volatile std::sig_atomic_t& stop,
           const std::function<bool()>& admit) {
    const int yes = 1;
    std::vector<Connection> connections;
    while (!stop) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const Connection& c : connections) {
            fds.push_back({c.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 200) <= 0) {
            continue;
        }
        // fds[i + 1] belongs to connections[i], so a new connection goes into `kept` and is first
        // polled in the next round.
        std::vector<Connection> kept;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && admit && !admit()) {
                ::close(fd);
            } else if (fd >= 0) {
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                kept.push_back({fd, {}, {}, 1, false});
            }
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            bool open = true;
            // Hang-ups and errors are read too: recv() then returns leftover data, or 0 or -1,
            // which closes the connection.
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                open = n > 0;
                if (open) {
                    c.in.append(buffer, size_t(n));
                    open = consume(c);
                }
            }
            if (open) {
                kept.push_back(std::move(c));
            } else {
                ::close(c.fd);
            }
        }
        connections = std::move(kept);
    }
    for (const Connection& c : connections) {
        ::close(c.fd);
    }
}

} // namespace fakeadbd
