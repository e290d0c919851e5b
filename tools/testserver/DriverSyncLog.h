#pragma once
// The test server's lines about the sync records a client sent: a driver record (message
// 200) with its vehicle, place, the driver's health and how upright the vehicle is, an on-foot record (message 207) with its place and the
// walker's health, a trailer record (message 210) with its trailer and place, a shot record
// (message 206) with its start and the point it hit, so a test can follow the client's car,
// walker, trailer and shots from the server's side.
#include <string>
#include <vector>

// "driver of vehicle N at X,Y,Z health H up U" for a whole record (the id byte and 63 bytes;
// U the vertical part of the vehicle's up axis, from its rotation); empty for any other
// message, a short record or a position or rotation that is not all numbers.
std::string TestServer_DescribeDriverSync(const std::vector<unsigned char>& data);

// "on foot at X,Y,Z health H" (" ducking" after it while the player ducks) for a whole
// on-foot record (the id byte and 68 bytes); empty for any other message, a short record or
// a position that is not all numbers. The place is given in pos when it is not null.
std::string TestServer_DescribeFootSync(const std::vector<unsigned char>& data, float pos[3] = nullptr);

// "trailer N at X,Y,Z" for a whole trailer record (the id byte and 54 bytes); empty for
// any other message, a short record or a position that is not all numbers.
std::string TestServer_DescribeTrailerSync(const std::vector<unsigned char>& data);

// "unoccupied vehicle N at X,Y,Z up UX,UY,UZ" for a whole unoccupied-vehicle record (the id
// byte and 67 bytes; up the cross product of its right and forward vectors); empty for any
// other message, a short record or a vector that is not all numbers. When the line is given,
// the vehicle's id, place and move speed are given in vehicle, pos and speed (those not null).
std::string TestServer_DescribeUnoccupiedSync(const std::vector<unsigned char>& data, unsigned* vehicle = nullptr,
                                              float pos[3] = nullptr, float speed[3] = nullptr);

// "shot of weapon W from X,Y,Z hit K at X,Y,Z" for a whole shot record (the id byte and 40
// bytes; K the kind of what was hit, 0 nothing, 1 a ped, 2 a vehicle, 3 an object, the point
// 0,0,0 when nothing was hit); empty for any other message, a short record or a point that is
// not all numbers.
std::string TestServer_DescribeShotSync(const std::vector<unsigned char>& data);
