#pragma once
// The test server's lines about the sync records a client sends of its own player: a
// driver record (message 200, which vehicle and where) and an on-foot record (message
// 207, where), so a test can follow a car driven or a player walked by the client from
// the server's side.
#include <string>
#include <vector>

// "driver of vehicle N at X,Y,Z" for a whole record (the id byte and 63 bytes); empty
// for any other message, a short record or a position that is not all numbers.
std::string TestServer_DescribeDriverSync(const std::vector<unsigned char>& data);

// "on foot at X,Y,Z" for a whole on-foot record (the id byte and 68 bytes); empty as above.
std::string TestServer_DescribeFootSync(const std::vector<unsigned char>& data);
