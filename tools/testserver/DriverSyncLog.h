#pragma once
// The test server's line about a driver record a client sent (message 200): which vehicle
// and where, so a test can follow a car driven by the client from the server's side.
#include <string>
#include <vector>

// "driver of vehicle N at X,Y,Z" for a whole record (the id byte and 63 bytes); empty
// for any other message, a short record or a position that is not all numbers.
std::string TestServer_DescribeDriverSync(const std::vector<unsigned char>& data);
