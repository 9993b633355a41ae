/*
 * When drawn as a node, FrameProbe reads back the current viewport's colour and depth.
 * darknessBelowHud and centreIsDark then measure those pixels. DarknessWatch adds the probe to hud
 * in watch(), draws frames through renderFrame in frame(), and keeps the largest share and column
 * count seen. On destruction it removes the probe and prints those figures.
 */
#include "frame_probe.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "app/main_loop.h"

// The buffers are resized from the viewport on every draw. Pack alignment 1 keeps the rows back to
// back, matching the y*width+x indexing used by the readers.
void FrameProbe::render() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    width = viewport[2];
    height = viewport[3];
    colour.assign(static_cast<size_t>(width) * height * 4, 0);
    depth.assign(static_cast<size_t>(width) * height, 1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], width, height, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
    glReadPixels(viewport[0], viewport[1], width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
}

namespace {

bool nearBlack(const uint8_t* rgba) { return rgba[0] < 32 && rgba[1] < 32 && rgba[2] < 32; }

}  // namespace

Darkness darknessBelowHud(const FrameProbe& frame) {
    // The items line stands at 0.90 of the height; its letters reach a few
    // rows below that.
    const int rows = static_cast<int>(frame.height * 0.87);
    Darkness d;
    long dark = 0;
    for (int x = 0; x < frame.width; ++x) {
        // A column counts as full only if every one of its rows is near black; with no rows, no
        // column counts.
        bool wholeColumn = rows > 0;
        for (int y = 0; y < rows; ++y) {
            const bool black = nearBlack(&frame.colour[4 * (static_cast<size_t>(y) * frame.width + x)]);
            dark += black;
            wholeColumn = wholeColumn && black;
        }
        d.fullColumns += wholeColumn;
    }
    const long total = static_cast<long>(rows) * frame.width;
    // An empty frame gives share 0 instead of dividing by zero.
    d.share = total > 0 ? static_cast<double>(dark) / total : 0;
    return d;
}

::testing::AssertionResult notCrowded(const Darkness& darkness) {
    if (darkness.share < 0.25 && darkness.fullColumns == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << darkness.share << " of the picture near black, " << darkness.fullColumns
                                         << " columns near black from top to bottom";
}

bool centreIsDark(const FrameProbe& frame) {
    if (frame.width == 0 || frame.height == 0) return false;
    // Looks at the pixel at row height/2 and column width/2.
    return nearBlack(&frame.colour[4 * (static_cast<size_t>(frame.height / 2) * frame.width + frame.width / 2)]);
}

DarknessWatch::~DarknessWatch() {
    hud.remove(&probe);
    std::printf("[ figures  ] darkest frame: %.3f of the picture near black; most black columns: %d\n", worst.share,
                worst.fullColumns);
}

// The probe must be last in hud so it reads the picture after every other pass has drawn.
void DarknessWatch::watch() { hud.push_back(&probe); }

::testing::AssertionResult DarknessWatch::nearFrameNotCrowded(float eyeToVehicle) {
    // At 4 units or more, no frame is drawn and the result is success, so worst reflects only the
    // near frames.
    if (eyeToVehicle >= 4.0f) return ::testing::AssertionSuccess();
    return notCrowded(frame());
}

Darkness DarknessWatch::frame() {
    // The probe holds this frame's pixels only if watch() has already put it in hud.
    renderFrame();
    const Darkness d = darknessBelowHud(probe);
    worst.share = std::max(worst.share, d.share);
    worst.fullColumns = std::max(worst.fullColumns, d.fullColumns);
    return d;
}
