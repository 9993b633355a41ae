/*
 * Sets up the projection and maps world points to pixels for ViewFromAbove, using halfHeight, the
 * centre and the window size.
 */
#include "view_from_above.h"

namespace testgl {

void ViewFromAbove::apply() const {
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(centreX - halfWidth(), centreX + halfWidth(), centreY - halfHeight, centreY + halfHeight, -depth, depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

size_t ViewFromAbove::pixelIndex(double x, double y) const {
    // Casting to int truncates the value. The world point (centreX, centreY) lands on column
    // WIDTH/2 and row HEIGHT/2.
    const int px = static_cast<int>(WIDTH / 2.0 + (x - centreX) * pixelsPerUnit());
    const int py = static_cast<int>(HEIGHT / 2.0 + (y - centreY) * pixelsPerUnit());
    return static_cast<size_t>(py) * WIDTH + px;
}

}  // namespace testgl
