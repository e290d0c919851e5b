#pragma once
// Constants the tests' angle arithmetic shares.

inline constexpr float kPi = 3.14159265f;
