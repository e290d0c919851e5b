#pragma once
// What the flight control (CVehicle::ApplyFlyingControl, Flying.cpp) reads beyond the
// pad and the vehicle: the touch-control settings that decide whether the second stick
// may steer. mainThread only.

// Installed by the touch controls; a null hook answers false (the second stick steers).
struct CFlyingControlServices
{
    // Both touch-control switches on (touch controls shown, drag turns the camera):
    // the second stick then never replaces the first in flight.
    bool (*touchSwitchesBothOn)() = nullptr;
};

extern CFlyingControlServices gFlyingControlServices;

// ApplyFlyingControl's kinds.
enum : unsigned {
    FLIGHT_KIND_FIXED_WING = 1,
    FLIGHT_KIND_SMALL_ROTOR = 2,  // the small remote-controlled helicopters
    FLIGHT_KIND_ROTOR = 6,
};
