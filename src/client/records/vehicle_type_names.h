// The vehicle types by name: the index a Vehicle's type word and the type
// tables use. Here, at the foot of the folders, so that every step that
// tells one type from another (the deletes, the collision, the meshes, the
// physics, the sound) says which type it means.
#pragma once

constexpr int VEHICLE_TOWN_CAR = 0;
constexpr int VEHICLE_TOWN_CAR_2 = 1;
constexpr int VEHICLE_METRO = 2;
constexpr int VEHICLE_LIMO = 3;
constexpr int VEHICLE_TURBO = 4;
constexpr int VEHICLE_TURBO_S = 5;
constexpr int VEHICLE_BEAMER = 6;
constexpr int VEHICLE_VAN = 7;
constexpr int VEHICLE_VAN2 = 8;
constexpr int VEHICLE_MINIVAN = 9;
constexpr int VEHICLE_TRUCK = 10;
constexpr int VEHICLE_TRAILER = 11;
constexpr int VEHICLE_HELICOPTER = 12;
constexpr int VEHICLE_TRAIN = 13;
// The type a train's two coupled wagons are created with. No definition
// fills it, so it has no body, no engine sound and takes no crash damage.
constexpr int VEHICLE_WAGON = 14;
constexpr int VEHICLE_HATCHBACK = 15;
constexpr int VEHICLE_TEST = 16;
// The host's "/pickup" type: no built-in definition (the type set-up builds
// its body in code); its model record holds the hull the vehicle step tests
// against items.
constexpr int VEHICLE_PICKUP = 17;
