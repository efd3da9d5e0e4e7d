// Another executable than the allowed client: sends one frame to the helper and prints what came back,
// or "closed" when the helper closed the connection without a frame.
//   QuorvelTestClient SOCKET METHOD PAYLOAD
#include "shared/HelperFrame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::puts("unreachable");
        return 1;
    }
    const auto frame = talvorn::HelperFrame{std::uint8_t(std::atoi(argv[2])), 1, QByteArray(argv[3])}.encode();
    if (::send(fd, frame->constData(), size_t(frame->size()), MSG_NOSIGNAL) != frame->size()) {
        std::puts("closed");
        return 0;
    }
    talvorn::HelperFrameReader reader;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            std::puts("closed");
            return 0;
        }
        const auto frames = reader.feed(QByteArray(buffer, qsizetype(got)));
        if (frames && !frames->isEmpty()) {
            std::printf("%s\n", frames->first().payload.constData());
            return 0;
        }
    }
}
