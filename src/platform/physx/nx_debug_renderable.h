#pragma once
// What the scene shows of itself: points, lines and triangles in world space,
// each with a colour 0xRRGGBB. Filled from the last completed step, as the
// SDK's visualisation parameters ask (scale NX_VISUALIZATION_SCALE times each
// part's parameter; nothing at all while the scale is 0):
//   collision shapes   shape outlines: static 0x8080FF, awake dynamic 0xFFFFFF,
//                      asleep 0x808080, response-disabled or trigger 0x00FF80;
//                      a wheel shows its circle and axle in those colours and
//                      its ray, green down to the ground it touches, red at
//                      full reach in the air
//   actor axes         X red, Y green, Z blue lines of one unit from each
//                      dynamic actor's origin
//   contact points     red points
//   contact normals    yellow lines of one unit along each contact normal
// Reading it while the scene simulates is safe: it answers from the last step.
// Contact points and normals come from a step only when the renderable was
// read after the step before it began: a view read every frame always has
// them, one read again after a pause finds them from the next step on.

#include <vector>

#include "platform/physx/nx_math.h"

struct NxDebugPoint {
    NxVec3 p;
    NxU32 color;
};
struct NxDebugLine {
    NxVec3 p0, p1;
    NxU32 color;
};
struct NxDebugTriangle {
    NxVec3 p0, p1, p2;
    NxU32 color;
};

class NxScene;

class NxDebugRenderable {
public:
    NxU32 getNbPoints() const { fill(); return static_cast<NxU32>(points.size()); }
    const NxDebugPoint* getPoints() const { fill(); return points.data(); }
    NxU32 getNbLines() const { fill(); return static_cast<NxU32>(lines.size()); }
    const NxDebugLine* getLines() const { fill(); return lines.data(); }
    NxU32 getNbTriangles() const { fill(); return static_cast<NxU32>(triangles.size()); }
    const NxDebugTriangle* getTriangles() const { fill(); return triangles.data(); }

    // A renderable of no scene shows exactly the lists it is given.
    NxDebugRenderable() : scene(nullptr), filled(true) {}

    // Layer-internal. A scene's lists are built on first use after each step,
    // so a scene whose renderable nobody reads pays nothing for it.
    explicit NxDebugRenderable(const NxScene* owner) : scene(owner) {}
    void invalidate() { filled = false; }
    mutable std::vector<NxDebugPoint> points;
    mutable std::vector<NxDebugLine> lines;
    mutable std::vector<NxDebugTriangle> triangles;

private:
    void fill() const;
    const NxScene* scene;
    mutable bool filled = false;
};
