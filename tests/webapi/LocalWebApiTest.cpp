/*
 * Drives the local web server through real loopback sockets and checks both its answers and what
 * it recorded. Requests are written as raw text, so odd paths and false lengths reach the server
 * just as typed. Each request has its own connection, which is read until the server closes it.
 * Each test builds a folder of its own, starts the server on the root inside it, and stops the
 * server before deleting the folder.
 */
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

// Sends one raw request (no client-side clean-up) and returns the whole answer.
std::string AnswerFor(uint16_t port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // This text matches no expected status, so a failed connect shows up as a readable
        // mismatch in the test.
        return "no connection";
    }
    (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // A server that neither answers nor closes ends the read after five seconds instead of hanging
    // the test run.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string answer;
    char buf[512];
    ssize_t n;
    // The end of the answer is the closing of the connection, not a Content-Length: recv gives 0
    // then, and a negative value on a timeout or an error.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

// Without a line end, find gives npos and substr returns the whole text, so "no connection" comes
// through unchanged.
std::string StatusLineFor(uint16_t port, const std::string& target)
{
    const std::string answer = AnswerFor(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    return answer.substr(0, answer.find("\r\n"));
}

// The length is counted from the body in bytes, so a test that needs a false length writes its
// request by hand.
std::string Post(const std::string& path, const std::string& body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The answer must contain the blank line that ends the headers; the 4 steps over its "\r\n\r\n".
std::string BodyOf(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

// The served folder sits beside a secret file and a link that points at it.
TEST(LocalWebApi, ServesOnlyRegularFilesInsideItsFolder)
{
    // The process id keeps runs at the same time apart, and remove_all clears what an earlier run
    // with the same id may have left.
    const fs::path dir = fs::path(::testing::TempDir()) / ("webapi-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root/files");
    std::ofstream(dir / "secret.txt") << "secret";
    std::ofstream(dir / "root/files/a b.bin") << "data";
    // The link's own path lies inside the root and has no dots in it, so the server has to look at
    // where it leads.
    fs::create_symlink(dir / "secret.txt", dir / "root/link.txt");
    LocalWebApi api((dir / "root").string());
    ASSERT_TRUE(api.start());
    // The first case shows that a good path works, space decoded. The encoded dots must be caught
    // after decoding, since %2E%2E is "..". An escape cut short and a zero byte are malformed and
    // give 400, not 404.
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

// The store's services: reports are recorded with their bodies; the sandbox pays, keeps
// purchases unfinished until finished, restores finished ones and fails as asked.
TEST(LocalWebApi, RecordsPurchaseReportsAndPlaysTheSandboxPaymentProvider)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("webapi-store-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root/sandbox");
    // The stream is a temporary, so the file is closed and complete at the end of the statement,
    // before the server starts.
    std::ofstream(dir / "root/sandbox/products.json")
        << R"({"products":[{"productIdentifier":"org.kestrelvale.client.60KC","localizedTitle":"60 KC",)"
           R"("localizedDescription":"60 KC","price":"75","priceLocale":"ru_RU","currencyCode":"RUB"}]})";
    LocalWebApi api((dir / "root").string());
    ASSERT_TRUE(api.start());

    const std::string report = R"({"nick":"Ivan_Petrov","server_id":1,"appstore_id":"42"})";
    // The first 15 characters are exactly "HTTP/1.1 200 OK"; the checks with 12 stop after the
    // status number.
    EXPECT_EQ(AnswerFor(api.port(), Post("/transaction/process", report)).substr(0, 15), "HTTP/1.1 200 OK");
    // An assert, because back() on an empty list is undefined.
    ASSERT_FALSE(api.requests().empty());
    EXPECT_EQ(api.requests().back().method, "POST");
    EXPECT_EQ(api.requests().back().body, report);
    EXPECT_EQ(StatusLineFor(api.port(), "/transaction/process"), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(AnswerFor(api.port(), Post("/sandbox/products.json", "{}")).substr(0, 12), "HTTP/1.1 405");
    // The path is given here without its leading slash. The forced status holds until
    // clearControls.
    api.answerWithStatus("transaction/process", 503);
    EXPECT_EQ(AnswerFor(api.port(), Post("/transaction/process", report)).substr(0, 12), "HTTP/1.1 503");
    api.clearControls();

    // Follows one purchase through its life: paid, listed as unfinished, finished, gone from that
    // list, and still offered by restore with state 3.
    const std::string bought =
        BodyOf(AnswerFor(api.port(), Post("/sandbox/payments", R"({"productIdentifier":"org.kestrelvale.client.60KC"})")));
    ASSERT_EQ(api.sandboxTransactions().size(), 1u);
    const std::string id = api.sandboxTransactions()[0].transactionIdentifier;
    ASSERT_FALSE(id.empty());
    EXPECT_NE(bought.find("\"transactionIdentifier\":\"" + id + "\""), std::string::npos) << bought;
    EXPECT_NE(BodyOf(AnswerFor(api.port(), "GET /sandbox/unfinished HTTP/1.1\r\n\r\n")).find(id), std::string::npos);
    // The raw strings close around the id, giving {"transactionIdentifier":"<id>"}.
    EXPECT_EQ(AnswerFor(api.port(), Post("/sandbox/finish", R"({"transactionIdentifier":")" + id + R"("})")).substr(0, 12),
              "HTTP/1.1 200");
    EXPECT_EQ(BodyOf(AnswerFor(api.port(), "GET /sandbox/unfinished HTTP/1.1\r\n\r\n")), R"({"transactions":[]})");
    EXPECT_NE(BodyOf(AnswerFor(api.port(), "GET /sandbox/restore HTTP/1.1\r\n\r\n")).find("\"state\":3"),
              std::string::npos);

    api.setPaymentOutcome(LocalWebApi::PaymentOutcome::Cancelled);
    const std::string cancelled =
        BodyOf(AnswerFor(api.port(), Post("/sandbox/payments", R"({"productIdentifier":"org.kestrelvale.client.60KC"})")));
    EXPECT_NE(cancelled.find("\"errorCode\":2"), std::string::npos) << cancelled;
    // This product is not in the products.json written above; the failure is told by state 2 in
    // the body.
    const std::string unknown =
        BodyOf(AnswerFor(api.port(), Post("/sandbox/payments", R"({"productIdentifier":"elsewhere.60KC"})")));
    EXPECT_NE(unknown.find("\"state\":2"), std::string::npos) << unknown;
    // A body longer than announced, or over the limit, is refused before anything is recorded.
    EXPECT_EQ(AnswerFor(api.port(), "POST /transaction/process HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n{}").substr(0, 12),
              "HTTP/1.1 400");
    api.stop();
    fs::remove_all(dir);
}

}  // namespace
