// A stand-in adb for tests of wireless debugging: it answers `mdns check` and `mdns services`
// as Google's adb does, from services that simulated phones advertise, and hands every other
// command, unchanged, to the real adb 34 (Debian's build, which discovers nothing).
//
//   HEZHANG_ADB34_DIR              the folder tools/fetch-adb34.sh unpacked adb 34 into
//   HEZHANG_FAKE_MDNS              files of advertised services, separated by ':', each line
//                                  "<instance>\t<service>\t<ip>:<port>" (fake_pairing_phone's
//                                  --mdns); read on every `mdns services`, a missing one is empty
//   HEZHANG_FAKE_MDNS_CHECK        what `mdns check` prints; unset: Google's answer
//                                  "mdns daemon version [Openscreen discovery 0.0.0]"; empty:
//                                  nothing, as Debian's build
//   HEZHANG_FAKE_MDNS_TRAILING_DOT "1": services written with a trailing dot
//                                  ("_adb-tls-pairing._tcp.")
//
// A test decides what is advertised, and when, through the phones it starts and the files it
// names: a phone that pairs by QR code advertises nothing until it has "scanned" the code.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// The index of the command word, past adb's global options.
int commandIndex(int argc, char** argv) {
    int i = 1;
    while (i < argc) {
        const std::string option = argv[i];
        if (option == "-s" || option == "-t" || option == "-H" || option == "-P" ||
            option == "-L") {
            i += 2;
        } else if (option == "-a" || option == "-d" || option == "-e") {
            i += 1;
        } else {
            break;
        }
    }
    return i;
}

int mdnsServices() {
    const bool dot = env("HEZHANG_FAKE_MDNS_TRAILING_DOT") == "1";
    std::string out = "List of discovered mdns services\n";
    for (const std::string& file : split(env("HEZHANG_FAKE_MDNS"), ':')) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields = split(line, '\t');
            if (fields.size() != 3) {
                continue;
            }
            out += fields[0] + "\t" + fields[1] + (dot ? "." : "") + "\t" + fields[2] + "\n";
        }
    }
    // adb prints the server's answer and a line break: an empty line ends the listing.
    std::fputs((out + "\n").c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int at = commandIndex(argc, argv);
    if (at + 1 < argc && std::strcmp(argv[at], "mdns") == 0) {
        const std::string verb = argv[at + 1];
        if (verb == "check") {
            const char* answer = std::getenv("HEZHANG_FAKE_MDNS_CHECK");
            const std::string text =
                answer != nullptr ? answer : "mdns daemon version [Openscreen discovery 0.0.0]";
            if (!text.empty()) {
                std::printf("%s\n", text.c_str());
            }
            return 0;
        }
        if (verb == "services") {
            return mdnsServices();
        }
    }

    const std::string root = env("HEZHANG_ADB34_DIR");
    if (root.empty()) {
        std::fprintf(stderr, "fake_mdns_adb: HEZHANG_ADB34_DIR is not set\n");
        return 1;
    }
    const std::string adb = root + "/usr/lib/android-sdk/platform-tools/adb";
    std::string libraries = root + "/usr/lib/x86_64-linux-gnu/android";
    const std::string inherited = env("LD_LIBRARY_PATH");
    if (!inherited.empty()) {
        libraries += ":" + inherited;
    }
    ::setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = const_cast<char*>(adb.c_str());
    arguments.push_back(nullptr);
    ::execv(adb.c_str(), arguments.data());
    std::fprintf(stderr, "fake_mdns_adb: cannot run %s: %s\n", adb.c_str(), std::strerror(errno));
    return 1;
}
