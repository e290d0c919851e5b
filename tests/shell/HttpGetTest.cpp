#include "app/shell/ViewController.h"

#include "tools/webapi/LocalWebApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The request really leaves: the local web API sees one GET of "/" for a plain host.
TEST(HttpGet, APlainHostIsRequestedThroughTheWebClient)
{
    LocalWebApi api(::testing::TempDir());
    ASSERT_TRUE(api.start());
    ViewController::httpGet("127.0.0.1:" + std::to_string(api.port()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (api.requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto seen = api.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/");
}

}  // namespace
