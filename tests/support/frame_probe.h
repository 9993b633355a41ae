#pragma once
// A node to put last in the HUD branch: it reads the frame's colour and depth
// back just before the buffer swap, so a test sees the picture the real frame
// passes made. darknessBelowHud measures how much of that picture is near
// black, the picture of a camera inside a black tire; a DarknessWatch draws
// the game's frames and keeps the darkest figures.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/ge_node.h"

class FrameProbe : public GeNode {
public:
    void render() override;

    int width = 0, height = 0;   // the viewport's
    std::vector<uint8_t> colour;  // RGBA, bottom row first
    std::vector<float> depth;
};

struct Darkness {
    double share = 0;   // of the pixels below the HUD, those near black
    int fullColumns = 0;  // columns near black over their whole height below the HUD
};

// Near black: every channel below 32 of 255. Below the HUD: the rows under
// the race clock's and the items' lines at the top of the picture.
Darkness darknessBelowHud(const FrameProbe& frame);

// Whether the picture shows no black tire from inside nor one that crowds
// it: under a quarter of it near black below the HUD, and no column near
// black over its whole height (from inside, the tire's side walls run the
// picture's whole height).
::testing::AssertionResult notCrowded(const Darkness& darkness);

// Whether the pixel at the picture's centre, where the camera looks at its
// target, is near black: the tire, when the camera looks at it from outside.
bool centreIsDark(const FrameProbe& frame);

// The started game's frames, measured: watch() puts a probe last in the HUD
// branch, frame() draws a frame as the main loop does and measures it, and
// the darkest figures of all frames are kept and printed when it goes.
class DarknessWatch {
public:
    ~DarknessWatch();
    void watch();
    Darkness frame();
    // notCrowded of a frame, drawn only while the eye is nearer the vehicle
    // than 4 units. The tire crowds the picture from about 2.1 away; farther
    // frames are the ordinary view, and drawing them all is what would make
    // a long drive slow to test.
    ::testing::AssertionResult nearFrameNotCrowded(float eyeToVehicle);

    FrameProbe probe;
    Darkness worst;  // the most of each measure any frame showed
};
