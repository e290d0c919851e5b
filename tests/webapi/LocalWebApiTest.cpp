#include "tools/webapi/LocalWebApi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sends one raw request line (no client-side path clean-up) and returns the status line.
std::string StatusLineFor(uint16_t port, const std::string& target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "no connection";
    }
    const std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    (void)!::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string answer;
    char buf[512];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

// The served folder sits beside a secret file and a link that points at it.
TEST(LocalWebApi, ServesOnlyRegularFilesInsideItsFolder)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("webapi-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root/files");
    std::ofstream(dir / "secret.txt") << "secret";
    std::ofstream(dir / "root/files/a b.bin") << "data";
    fs::create_symlink(dir / "secret.txt", dir / "root/link.txt");
    LocalWebApi api((dir / "root").string());
    ASSERT_TRUE(api.start());
    const std::pair<const char*, const char*> cases[] = {
        {"/files/a%20b.bin", "HTTP/1.1 200 OK"},
        {"/../secret.txt", "HTTP/1.1 404 Not Found"},
        {"/files/%2E%2E/%2E%2E/secret.txt", "HTTP/1.1 404 Not Found"},
        {"/link.txt", "HTTP/1.1 404 Not Found"},
        {"/files", "HTTP/1.1 404 Not Found"},
        {"/files/a%2", "HTTP/1.1 400 Bad Request"},
        {"/files/a%00.bin", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& [target, status] : cases)
        EXPECT_EQ(StatusLineFor(api.port(), target), status) << target;
    api.stop();
    fs::remove_all(dir);
}

}  // namespace
