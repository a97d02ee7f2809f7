// A simulated phone with Android's wireless debugging: a pairing service that real adb (30 and
// later) pairs with, and, once paired, adb's transport on a second port as fake_adbd serves it.
//
//   fake_pairing_phone --fixtures DIR [--code CODE] [--guid GUID] [--pairing-port P]
//                      [--connect-port P] [--mdns FILE] [--silent] [--pid-file F]
//
// --code opens the pairing service with that code, as the phone's "pair with a code" dialog
// does. Without it the service opens when a line "scan <QR payload>" arrives on standard input
// (WIFI:T:ADB;S:<name>;P:<password>;;): the phone scanned the computer's code, and pairs with
// the password under the name. --silent accepts pairing connections and never answers.
// --mdns names a file the phone keeps its advertised services in, one line each,
// "<instance>\t<service>\t127.0.0.1:<port>", replaced whole on every change: the connect
// service under the guid always, the pairing service while it is open.
//
// Standard output: "pairing N" and "connect N" once both listen, then one line per pairing
// attempt: "accepted" (silent), "paired <host key>" (the base64 part of the key the host
// sent) or "refused <reason>". After a successful pairing the pairing service closes and the
// connect port serves; before, a connection there is closed at once. Ends on SIGTERM or SIGINT.
//
// The protocol (adb's pairing_connection and pairing_auth): TLS 1.3 in which both sides present
// self-signed certificates and accept the other's; 64 bytes of keying material exported with
// the label "adb-label" and its NUL and no context, appended to the code, form the SPAKE2
// password; SPAKE2 (the phone is Bob, "adb pair server" and its NUL; the host Alice, "adb pair
// client" and its NUL). Packets: version 1, type (0 SPAKE2 message, 1 peer info), payload length
// big-endian, payload. Each side sends its peer info (8192 bytes: a type byte, 0 the host's RSA
// key, 1 the device's guid, then NUL-terminated text) sealed with AES-128-GCM under
// HKDF-SHA256(SPAKE2 key, no salt, "adb pairing_auth aes-128-gcm key"), the nonce being a
// little-endian counter per direction in the first 8 of 12 bytes. A wrong code shows as a
// peer info that does not open: the phone has sent its own and closes.
#include "AdbdTransport.h"

#include <openssl/aead.h>
#include <openssl/bn.h>
#include <openssl/curve25519.h>
#include <openssl/digest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hkdf.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kPacketVersion = 1;
constexpr uint8_t kSpake2Message = 0;
constexpr uint8_t kPeerInfo = 1;
constexpr uint8_t kHostRsaKey = 0;
constexpr uint8_t kDeviceGuid = 1;
constexpr size_t kPeerInfoSize = 8192;
constexpr size_t kMaxPayload = 2 * kPeerInfoSize;
constexpr size_t kExportedKeySize = 64;
// The names and the label are used with their terminating NUL.
constexpr char kExportLabel[] = "adb-label";
constexpr uint8_t kClientName[] = "adb pair client";
constexpr uint8_t kServerName[] = "adb pair server";
constexpr char kCipherInfo[] = "adb pairing_auth aes-128-gcm key";
// A host that stops mid-exchange must not hold the phone's pairing service for ever.
constexpr int kExchangeTimeoutSeconds = 10;

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

std::mutex g_outputLock;

void say(const std::string& line) {
    const std::lock_guard lock(g_outputLock);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string sslError() {
    const uint32_t code = ERR_get_error();
    const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
    return reason != nullptr ? reason : "closed";
}

// What the phone is: its pairing state, shared by the pairing thread and the transport.
struct Phone {
    std::mutex lock;
    std::string code; // empty: the pairing service is closed
    std::string name; // the QR code's service name, when pairing by QR code
    std::string guid = "adb-R5CT1234567-a1B2c3";
    std::string mdnsFile;
    int pairingPort = 0;
    int connectPort = 0;
    bool silent = false;
    std::atomic<bool> paired{false};

    // Rewrites the advertised services (whole, through a rename, so a reader never sees half).
    void advertise() {
        if (mdnsFile.empty()) {
            return;
        }
        std::string text =
            guid + "\t_adb-tls-connect._tcp\t127.0.0.1:" + std::to_string(connectPort) + "\n";
        if (!code.empty() && !paired) {
            const std::string instance = name.empty() ? "adb-pairing-" + guid : name;
            text += instance + "\t_adb-tls-pairing._tcp\t127.0.0.1:" + std::to_string(pairingPort) +
                    "\n";
        }
        const std::string temporary = mdnsFile + ".new";
        std::ofstream(temporary, std::ios::binary | std::ios::trunc) << text;
        std::rename(temporary.c_str(), mdnsFile.c_str());
    }
};

// A self-signed certificate over a fresh RSA 2048 key, as adbd presents.
struct Identity {
    bssl::UniquePtr<EVP_PKEY> key;
    bssl::UniquePtr<X509> certificate;
};

std::optional<Identity> makeIdentity() {
    bssl::UniquePtr<RSA> rsa(RSA_new());
    bssl::UniquePtr<BIGNUM> exponent(BN_new());
    if (!rsa || !exponent || !BN_set_word(exponent.get(), RSA_F4) ||
        !RSA_generate_key_ex(rsa.get(), 2048, exponent.get(), nullptr)) {
        return std::nullopt;
    }
    Identity identity;
    identity.key.reset(EVP_PKEY_new());
    if (!identity.key || !EVP_PKEY_assign_RSA(identity.key.get(), rsa.release())) {
        return std::nullopt;
    }
    identity.certificate.reset(X509_new());
    X509* x = identity.certificate.get();
    if (x == nullptr || !X509_set_version(x, 2) || !ASN1_INTEGER_set(X509_get_serialNumber(x), 1) ||
        !X509_gmtime_adj(X509_getm_notBefore(x), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365) ||
        !X509_set_pubkey(x, identity.key.get())) {
        return std::nullopt;
    }
    X509_NAME* name = X509_get_subject_name(x);
    const auto field = [name](const char* key, const char* value) {
        return X509_NAME_add_entry_by_txt(name, key, MBSTRING_ASC,
                                          reinterpret_cast<const uint8_t*>(value), -1, -1, 0);
    };
    if (!field("C", "US") || !field("O", "Android") || !field("CN", "Adb") ||
        !X509_set_issuer_name(x, name) || !X509_sign(x, identity.key.get(), EVP_sha256())) {
        return std::nullopt;
    }
    return identity;
}

bssl::UniquePtr<SSL_CTX> makeTlsContext(const Identity& identity) {
    bssl::UniquePtr<SSL_CTX> context(SSL_CTX_new(TLS_method()));
    if (!context || !SSL_CTX_set_min_proto_version(context.get(), TLS1_3_VERSION) ||
        !SSL_CTX_set_max_proto_version(context.get(), TLS1_3_VERSION) ||
        !SSL_CTX_use_certificate(context.get(), identity.certificate.get()) ||
        !SSL_CTX_use_PrivateKey(context.get(), identity.key.get())) {
        return nullptr;
    }
    // The host must present a certificate; whichever it is, the code decides.
    SSL_CTX_set_custom_verify(context.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                              [](SSL*, uint8_t*) { return ssl_verify_ok; });
    return context;
}

// One direction of AES-128-GCM with its own nonce counter.
class PeerInfoCipher {
public:
    explicit PeerInfoCipher(const Bytes& spake2Key) {
        uint8_t key[16];
        m_ready =
            HKDF(key, sizeof key, EVP_sha256(), spake2Key.data(), spake2Key.size(), nullptr, 0,
                 reinterpret_cast<const uint8_t*>(kCipherInfo), sizeof kCipherInfo - 1) == 1 &&
            EVP_AEAD_CTX_init(m_context.get(), EVP_aead_aes_128_gcm(), key, sizeof key,
                              EVP_AEAD_DEFAULT_TAG_LENGTH, nullptr) == 1;
    }
    bool ready() const { return m_ready; }

    std::optional<Bytes> seal(const Bytes& plain) {
        Bytes out(plain.size() + EVP_AEAD_max_overhead(EVP_aead_aes_128_gcm()));
        size_t written = 0;
        const Bytes nonce = nextNonce(m_sealed);
        if (!EVP_AEAD_CTX_seal(m_context.get(), out.data(), &written, out.size(), nonce.data(),
                               nonce.size(), plain.data(), plain.size(), nullptr, 0)) {
            return std::nullopt;
        }
        out.resize(written);
        return out;
    }

    std::optional<Bytes> open(const Bytes& sealed) {
        Bytes out(sealed.size());
        size_t written = 0;
        const Bytes nonce = nextNonce(m_opened);
        if (!EVP_AEAD_CTX_open(m_context.get(), out.data(), &written, out.size(), nonce.data(),
                               nonce.size(), sealed.data(), sealed.size(), nullptr, 0)) {
            return std::nullopt;
        }
        out.resize(written);
        return out;
    }

private:
    static Bytes nextNonce(uint64_t& counter) {
        Bytes nonce(EVP_AEAD_nonce_length(EVP_aead_aes_128_gcm()), 0);
        for (size_t i = 0; i < 8; ++i) {
            nonce[i] = uint8_t(counter >> (8 * i));
        }
        ++counter;
        return nonce;
    }

    bssl::ScopedEVP_AEAD_CTX m_context;
    bool m_ready = false;
    uint64_t m_sealed = 0;
    uint64_t m_opened = 0;
};

bool writeAll(SSL* ssl, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = SSL_write(ssl, bytes.data() + done, int(bytes.size() - done));
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool readAll(SSL* ssl, uint8_t* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const int n = SSL_read(ssl, into + done, int(size - done));
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool sendPacket(SSL* ssl, uint8_t type, const Bytes& payload) {
    const auto size = uint32_t(payload.size());
    Bytes packet{kPacketVersion,     type,         uint8_t(size >> 24), uint8_t(size >> 16),
                 uint8_t(size >> 8), uint8_t(size)};
    packet.insert(packet.end(), payload.begin(), payload.end());
    return writeAll(ssl, packet);
}

// The next packet of the expected type, or none (a refused or broken packet).
std::optional<Bytes> receivePacket(SSL* ssl, uint8_t type, std::string& reason) {
    uint8_t header[6];
    if (!readAll(ssl, header, sizeof header)) {
        reason = "closed before a packet";
        return std::nullopt;
    }
    const uint32_t size = uint32_t(header[2]) << 24 | uint32_t(header[3]) << 16 |
                          uint32_t(header[4]) << 8 | uint32_t(header[5]);
    if (header[0] != kPacketVersion || header[1] != type || size == 0 || size > kMaxPayload) {
        reason = "bad packet header";
        return std::nullopt;
    }
    Bytes payload(size);
    if (!readAll(ssl, payload.data(), payload.size())) {
        reason = "packet cut short";
        return std::nullopt;
    }
    return payload;
}

// One pairing attempt on an accepted connection: the host's key, or none with the reason.
std::optional<std::string> pair(SSL_CTX* context, int fd, const std::string& code,
                                const std::string& guid, std::string& reason) {
    bssl::UniquePtr<SSL> ssl(SSL_new(context));
    if (!ssl || !SSL_set_fd(ssl.get(), fd)) {
        reason = "tls setup";
        return std::nullopt;
    }
    SSL_set_accept_state(ssl.get());
    if (SSL_do_handshake(ssl.get()) != 1) {
        reason = "tls handshake: " + sslError();
        return std::nullopt;
    }

    Bytes password(code.begin(), code.end());
    uint8_t exported[kExportedKeySize];
    if (!SSL_export_keying_material(ssl.get(), exported, sizeof exported, kExportLabel,
                                    sizeof kExportLabel, nullptr, 0, 0)) {
        reason = "keying material";
        return std::nullopt;
    }
    password.insert(password.end(), exported, exported + sizeof exported);

    bssl::UniquePtr<SPAKE2_CTX> spake2(SPAKE2_CTX_new(
        spake2_role_bob, kServerName, sizeof kServerName, kClientName, sizeof kClientName));
    uint8_t message[SPAKE2_MAX_MSG_SIZE];
    size_t messageSize = 0;
    if (!spake2 || !SPAKE2_generate_msg(spake2.get(), message, &messageSize, sizeof message,
                                        password.data(), password.size())) {
        reason = "spake2 message";
        return std::nullopt;
    }
    if (!sendPacket(ssl.get(), kSpake2Message, Bytes(message, message + messageSize))) {
        reason = "closed before the spake2 message";
        return std::nullopt;
    }
    const std::optional<Bytes> theirs = receivePacket(ssl.get(), kSpake2Message, reason);
    if (!theirs) {
        return std::nullopt;
    }
    uint8_t key[SPAKE2_MAX_KEY_SIZE];
    size_t keySize = 0;
    if (theirs->size() > SPAKE2_MAX_MSG_SIZE ||
        !SPAKE2_process_msg(spake2.get(), key, &keySize, sizeof key, theirs->data(),
                            theirs->size())) {
        reason = "spake2 message refused";
        return std::nullopt;
    }
    PeerInfoCipher cipher(Bytes(key, key + keySize));
    if (!cipher.ready()) {
        reason = "cipher";
        return std::nullopt;
    }

    Bytes info(kPeerInfoSize, 0);
    info[0] = kDeviceGuid;
    std::memcpy(info.data() + 1, guid.data(), std::min(guid.size(), kPeerInfoSize - 2));
    const std::optional<Bytes> sealed = cipher.seal(info);
    if (!sealed || !sendPacket(ssl.get(), kPeerInfo, *sealed)) {
        reason = "closed before the peer info";
        return std::nullopt;
    }
    const std::optional<Bytes> hostSealed = receivePacket(ssl.get(), kPeerInfo, reason);
    if (!hostSealed) {
        return std::nullopt;
    }
    const std::optional<Bytes> host = cipher.open(*hostSealed);
    if (!host) {
        reason = "wrong password";
        return std::nullopt;
    }
    if (host->size() != kPeerInfoSize || (*host)[0] != kHostRsaKey) {
        reason = "not a host key";
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(host->data() + 1);
    const std::string hostKey(text, strnlen(text, kPeerInfoSize - 1));
    SSL_shutdown(ssl.get());
    return hostKey.substr(0, hostKey.find(' '));
}

// Reads the value of `key` ("S" or "P") from a QR payload WIFI:T:ADB;S:<name>;P:<password>;;
std::string payloadField(const std::string& payload, const std::string& key) {
    const std::string marker = ";" + key + ":";
    const size_t at = payload.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const size_t from = at + marker.size();
    const size_t end = payload.find(';', from);
    return payload.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::atomic<int> g_activeFd{-1};

// The pairing service: accepts while open, one attempt at a time, and reads "scan" lines.
void runPairingService(Phone& phone, int listener, SSL_CTX* context) {
    std::vector<int> held; // the silent phone's connections
    std::string input;
    bool inputOpen = true;
    while (!g_stop && !phone.paired) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        if (inputOpen) {
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 200) <= 0) {
            continue;
        }
        if (fds.size() > 1 && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            inputOpen = n > 0;
            input.append(buffer, size_t(std::max<ssize_t>(n, 0)));
            for (size_t end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (line.rfind("scan ", 0) == 0) {
                    const std::lock_guard lock(phone.lock);
                    phone.name = payloadField(line, "S");
                    phone.code = payloadField(line, "P");
                    phone.advertise();
                    say("scanned " + phone.name);
                }
            }
        }
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::string code;
        {
            const std::lock_guard lock(phone.lock);
            code = phone.code;
        }
        if (code.empty()) {
            ::close(fd); // the dialog is not open
            continue;
        }
        if (phone.silent) {
            held.push_back(fd);
            say("accepted");
            continue;
        }
        const timeval limit{kExchangeTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        g_activeFd = fd;
        std::string reason;
        const std::optional<std::string> hostKey = pair(context, fd, code, phone.guid, reason);
        g_activeFd = -1;
        ::close(fd);
        if (hostKey) {
            const std::lock_guard lock(phone.lock);
            phone.paired = true;
            phone.advertise();
            say("paired " + *hostKey);
        } else {
            say("refused " + reason);
        }
    }
    for (const int fd : held) {
        ::close(fd);
    }
    ::close(listener); // paired or stopped: the service is gone
}

} // namespace

int main(int argc, char** argv) {
    Phone phone;
    std::string pidFile;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        const bool hasValue = i + 1 < argc;
        if (key == "--silent") {
            phone.silent = true;
        } else if (key == "--fixtures" && hasValue) {
            fakeadbd::setFixtures(argv[++i]);
        } else if (key == "--code" && hasValue) {
            phone.code = argv[++i];
        } else if (key == "--guid" && hasValue) {
            phone.guid = argv[++i];
        } else if (key == "--pairing-port" && hasValue) {
            phone.pairingPort = std::atoi(argv[++i]);
        } else if (key == "--connect-port" && hasValue) {
            phone.connectPort = std::atoi(argv[++i]);
        } else if (key == "--mdns" && hasValue) {
            phone.mdnsFile = argv[++i];
        } else if (key == "--pid-file" && hasValue) {
            pidFile = argv[++i];
        } else {
            std::fprintf(stderr, "fake_pairing_phone: unknown argument %s\n", key.c_str());
            return 2;
        }
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    const std::optional<Identity> identity = makeIdentity();
    const bssl::UniquePtr<SSL_CTX> context = identity ? makeTlsContext(*identity) : nullptr;
    if (!context) {
        std::fprintf(stderr, "fake_pairing_phone: no TLS identity: %s\n", sslError().c_str());
        return 1;
    }
    const int pairingListener = fakeadbd::listenOnLoopback(phone.pairingPort);
    const int connectListener = fakeadbd::listenOnLoopback(phone.connectPort);
    if (pairingListener < 0 || connectListener < 0) {
        std::perror("fake_pairing_phone");
        return 1;
    }
    phone.pairingPort = fakeadbd::boundPort(pairingListener);
    phone.connectPort = fakeadbd::boundPort(connectListener);
    if (!pidFile.empty()) {
        std::ofstream(pidFile) << ::getpid();
    }
    {
        const std::lock_guard lock(phone.lock);
        phone.advertise();
    }
    say("pairing " + std::to_string(phone.pairingPort));
    say("connect " + std::to_string(phone.connectPort));

    std::thread pairing([&] { runPairingService(phone, pairingListener, context.get()); });
    fakeadbd::serve(connectListener, g_stop, [&phone] { return phone.paired.load(); });
    // A pairing attempt in progress ends with its socket.
    const int active = g_activeFd.load();
    if (active >= 0) {
        ::shutdown(active, SHUT_RDWR);
    }
    pairing.join();
    ::close(connectListener);
    if (!phone.mdnsFile.empty()) {
        std::remove(phone.mdnsFile.c_str());
    }
    return 0;
}
