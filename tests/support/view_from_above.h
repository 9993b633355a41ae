#pragma once
// An orthographic view straight down onto the plane z = 0 over the whole test
// window (testgl::WIDTH x HEIGHT): x to the right, y up, the view centred on
// (centreX, centreY) and halfHeight units from the centre to the top and
// bottom edges, the depth range ±depth. It maps world points to the pixels
// of a read-back buffer (bottom row first) and pixel centres back to world
// points.

#include <cstddef>

#include "gl_test.h"

namespace testgl {

struct ViewFromAbove {
    double halfHeight;
    double centreX = 0, centreY = 0;
    double depth = 1000;

    double halfWidth() const { return halfHeight * WIDTH / HEIGHT; }
    double pixelsPerUnit() const { return HEIGHT / (2 * halfHeight); }
    double unitsPerPixel() const { return 2 * halfHeight / HEIGHT; }

    // Sets the viewport and the projection, and leaves the modelview matrix
    // current and the identity.
    void apply() const;
    // Pixel (px + py * WIDTH) under world point (x, y).
    size_t pixelIndex(double x, double y) const;
    // World x and y of the centre of pixel column px and row py.
    double worldX(int px) const { return centreX + (px + 0.5 - WIDTH / 2.0) * unitsPerPixel(); }
    double worldY(int py) const { return centreY + (py + 0.5 - HEIGHT / 2.0) * unitsPerPixel(); }
};

}  // namespace testgl
