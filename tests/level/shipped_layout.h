#pragma once
// Where things stand in the shipped level, for tests that place and drive the
// tire. Z is up, gravity starts along -Z, the floor's top is z = 0 and the
// ledge's z = 4; the vehicle heads along its actor's +Y. level_contents_test
// checks these against the file.

namespace leveltest::layout {

struct Point {
  double x, y, z;
};

// The start marker: the tire's centre, heading +Y towards the loop.
constexpr Point kStart{0.0, -3.0, 0.45};

// One item and its target, with a straight push: the tire's centre at
// `pushFrom`, heading `heading`, W held, drives the item into its zone.
struct ItemAndTarget {
  const char* item;    // the item's node
  const char* target;  // its zone's node
  Point itemCentre;
  Point targetGround;  // the middle of the zone's floor
  Point pushFrom;
  Point heading;
};

constexpr ItemAndTarget kItems[] = {
    {"IBbox11", "TBitemTarget11", {-11.0, 2.5, 0.305}, {-11.0, 6.0, 0.0}, {-11.0, 1.0, 0.45}, {0, 1, 0}},
    {"ISball22", "TBitemTarget22", {11.0, 2.5, 0.355}, {11.0, 6.0, 0.0}, {11.0, 1.0, 0.45}, {0, 1, 0}},
    {"ICgem33", "TBitemTarget33", {-7.5, -5.0, 0.305}, {-11.0, -5.0, 0.0}, {-6.0, -5.0, 0.45}, {-1, 0, 0}},
    {"ISball44", "TBitemTarget44", {7.5, -5.0, 0.355}, {11.0, -5.0, 0.0}, {6.0, -5.0, 0.45}, {1, 0, 0}},
    // On the ledge, reached only round the gravity loop.
    {"IBbox55", "TBitemTarget55", {-4.5, -13.0, 4.305}, {-8.0, -13.0, 4.0}, {-3.0, -13.0, 4.45}, {-1, 0, 0}},
    {"ICgem66", "TBitemTarget66", {4.5, -13.0, 4.305}, {8.0, -13.0, 4.0}, {3.0, -13.0, 4.45}, {1, 0, 0}},
};

// A clear straight lane across the floor for speed and braking figures:
// from (-15, -1.5) heading +X, 30 units long.
constexpr Point kLaneStart{-15.0, -1.5, 0.45};
constexpr Point kLaneHeading{1, 0, 0};

// The gravity loop: from here, heading +Y with W held, the tire drives up
// the north curve and wall, along the ceiling (gravity +Z), down the south
// wall and onto the ledge, turning gravity at every crease. From
// kLoopBackFrom heading -Y it drives the loop the other way, down to the floor.
constexpr Point kLoopFrom{0.0, 2.0, 0.45};
constexpr Point kLoopBackFrom{0.0, -14.0, 4.45};

}  // namespace leveltest::layout
