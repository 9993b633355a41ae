/*
 * Draws the physics scene's debug output with immediate-mode OpenGL. update takes the scene's
 * current renderable pointer, or null when there is no scene. render then walks its points, lines
 * and triangles in three batches, colouring each vertex from its packed colour.
 */
#include "physics/physx_debug_renderer.h"

#include <GL/glew.h>

#include "physics/physx_wrapper.h"

PhysXDebugRenderer debugRenderer;

namespace {

// 0xRRGGBB; the top byte is ignored.
void colour(NxU32 rgb) {
    // Each channel byte is scaled to 0..1, so 0xFF8000 gives (1, about 0.5, 0).
    glColor3f(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f);
}

}  // namespace

void PhysXDebugRenderer::render() {
    if (renderable == nullptr) return;
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);

    glBegin(GL_POINTS);
    const NxDebugPoint* points = renderable->getPoints();
    for (NxU32 i = 0, n = renderable->getNbPoints(); i < n; ++i) {
        colour(points[i].color);
        glVertex3fv(points[i].p.get());
    }
    glEnd();

    glBegin(GL_LINES);
    const NxDebugLine* lines = renderable->getLines();
    for (NxU32 i = 0, n = renderable->getNbLines(); i < n; ++i) {
        colour(lines[i].color);
        glVertex3fv(lines[i].p0.get());
        glVertex3fv(lines[i].p1.get());
    }
    glEnd();

    glBegin(GL_TRIANGLES);
    const NxDebugTriangle* triangles = renderable->getTriangles();
    for (NxU32 i = 0, n = renderable->getNbTriangles(); i < n; ++i) {
        colour(triangles[i].color);
        glVertex3fv(triangles[i].p0.get());
        glVertex3fv(triangles[i].p1.get());
        glVertex3fv(triangles[i].p2.get());
    }
    glEnd();

    // Lighting is switched on again whatever its state was before render, so the node always
    // leaves it on.
    glEnable(GL_LIGHTING);
}

void PhysXDebugRenderer::update() {
    renderable = physXWrapper.scene != nullptr ? physXWrapper.scene->getDebugRenderable() : nullptr;
}
