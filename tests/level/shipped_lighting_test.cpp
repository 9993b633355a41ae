// The shipped level drawn by the real frame passes, once through the Phong
// shader and once by fixed function (F11 off), with volume shadows on and
// off (F12). Fixed function lights a surface at its vertices and blends the
// colours in between, so it matches the shader's per-pixel lighting only
// where the vertices lie close enough together for the lamps' fall-off: a
// floor of two triangles tens of units long, lit by lamps a few units above
// it, comes out nearly black. Points of the hall's floor, walls, curves,
// ceiling, ledge and the pads of the targets, seen in the start view, in
// views turned towards the ledge and the side walls, from the ledge and from
// the ceiling, are read back from both frames and compared.

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_objects.h"
#include "app/main_loop.h"
#include "engine/settings.h"
#include "engine/ge_branch_shader.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/light.h"
#include "frame_probe.h"
#include "shipped_game.h"

namespace {

using leveltest::Role;
using leveltest::ShippedFile;
namespace layout = leveltest::layout;

constexpr float kPi = 3.14159265f;

// A point on one of the hall's surfaces.
struct SurfacePoint {
  std::string surface;
  double p[3];
};

// The part of the hall a drawn mesh of the level belongs to, "" for the items.
std::string surfaceOf(const std::string& name) {
  if (name[0] != 'W' && name[0] != 'S') return "";
  if (name[1] == 'H') return "pads";
  for (const char* part : {"floor", "wall", "curve", "ceiling"})
    if (name.find(part) != std::string::npos) return part;
  return "ledge";  // the ledge, its curbs and the block in the corner
}

// Points spread over every polygon of the level's gravity surfaces, about
// `spacing` apart, none on an edge.
std::vector<SurfacePoint> surfacePoints(double spacing) {
  ShippedFile level(leveltest::levelPath());
  EXPECT_TRUE(level.ok()) << level.error();
  std::vector<SurfacePoint> points;
  for (KFbxNode* node : level.topLevel()) {
    const std::string name = node->GetName();
    if (leveltest::roleOf(node) != Role::MeshActor || surfaceOf(name).empty()) continue;
    const std::vector<KFbxVector4> corners = leveltest::worldPoints(node);
    KFbxMesh* mesh = node->GetMesh();
    for (int poly = 0; poly < mesh->GetPolygonCount(); ++poly) {
      const KFbxVector4& a = corners[mesh->GetPolygonVertex(poly, 0)];
      for (int k = 1; k + 1 < mesh->GetPolygonSize(poly); ++k) {
        const KFbxVector4& b = corners[mesh->GetPolygonVertex(poly, k)];
        const KFbxVector4& c = corners[mesh->GetPolygonVertex(poly, k + 1)];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double area = std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]) / 2;
        // A triangular grid of n(n + 1) / 2 points, each a cell's centre.
        const int n = std::max(1, static_cast<int>(std::ceil(std::sqrt(2 * area) / spacing)));
        for (int i = 0; i < n; ++i)
          for (int j = 0; i + j < n; ++j) {
            const double s = (i + 1.0 / 3) / n, t = (j + 1.0 / 3) / n;
            SurfacePoint sp{surfaceOf(name), {}};
            for (int m = 0; m < 3; ++m) sp.p[m] = a[m] + s * u[m] + t * v[m];
            points.push_back(sp);
          }
      }
    }
  }
  return points;
}

class ShippedLighting : public leveltest::ShippedGame {
protected:
  void SetUp() override {
    ShippedGame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(shaderBranch->program, 0u) << "the shader of data/shader/ builds";
    hud.push_back(&probe);
  }
  void TearDown() override {
    hud.remove(&probe);
    ShippedGame::TearDown();
  }

  // One frame with the shader or fixed function, volume shadows on or off,
  // the settings changed as F11 and F12 change them.
  void draw(bool shader, bool shadows) {
    settings.flags = shader ? settings.flags | FLAG_CUSTOM_SHADER : settings.flags & ~FLAG_CUSTOM_SHADER;
    if (shadows) {
      settings.flags |= FLAG_VOLUME_SHADOWS;
      for (Light* light : lightList)
        if (light->inView) light->disable();
    } else {
      settings.flags &= ~FLAG_VOLUME_SHADOWS;
      setAmbientLight(0.05f, 0.05f, 0.05f);
    }
    renderFrame();
  }

  // The pixel that shows the point, or {-1, -1} when the point is out of
  // the picture or something stands in front of it.
  std::array<int, 2> pixelShowing(const double p[3]) const {
    camera->enter();
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glLoadIdentity();
    GLdouble wx = 0, wy = 0, wz = 0;
    if (!gluProject(p[0], p[1], p[2], modelview, projection, viewport, &wx, &wy, &wz)) return {-1, -1};
    const int x = static_cast<int>(wx), y = static_cast<int>(wy);
    if (wz <= 0 || wz >= 1 || x < 0 || y < 0 || x >= probe.width || y >= probe.height) return {-1, -1};
    // What the pixel's centre shows must be the point.
    GLdouble sx = 0, sy = 0, sz = 0;
    gluUnProject(x + 0.5, y + 0.5, probe.depth[static_cast<size_t>(y) * probe.width + x], modelview, projection,
                 viewport, &sx, &sy, &sz);
    const NxVec3& eye = camera->eyePosition;
    const double away = std::hypot(p[0] - eye.x, p[1] - eye.y, p[2] - eye.z);
    if (std::hypot(sx - p[0], sy - p[1], sz - p[2]) > 0.05 + 0.01 * away) return {-1, -1};
    return {x, y};
  }

  // Draws the current view with the shader and by fixed function, with
  // volume shadows on and off, and adds how far the two frames differ at
  // every surface point they show (the largest difference of a channel, of
  // 255) to the surface's list.
  void compareView(const std::vector<SurfacePoint>& points) {
    for (bool shadows : {true, false}) {
      draw(true, shadows);
      const std::vector<uint8_t> shaded = probe.colour;
      draw(false, shadows);
      const std::vector<uint8_t>& fixed = probe.colour;
      for (const SurfacePoint& sp : points) {
        const auto [x, y] = pixelShowing(sp.p);
        if (x < 0) continue;
        const size_t i = 4 * (static_cast<size_t>(y) * probe.width + x);
        int diff = 0;
        for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(shaded[i + c] - fixed[i + c]));
        differences[sp.surface].push_back(diff);
        brightness[sp.surface].push_back((shaded[i] + shaded[i + 1] + shaded[i + 2]) / 3);
      }
    }
  }

  // The camera turned by the mouse, the view settled.
  void turnCamera(float yaw, float pitch) {
    GeCamera::rotate(yaw, pitch);
    step(2);
    settle();
  }

  FrameProbe probe;
  std::map<std::string, std::vector<int>> differences;
  std::map<std::string, std::vector<int>> brightness;
};

// The value that `fraction` of the values do not exceed (1: the largest).
int share(std::vector<int> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

TEST_F(ShippedLighting, FixedFunctionLightsTheHallAsTheShaderDoes) {
  const std::vector<SurfacePoint> points = surfacePoints(0.5);
  // The start: the camera settles behind the tire and finds the lights in view.
  step(100);
  settle();
  compareView(points);
  ASSERT_FALSE(differences["floor"].empty()) << "the start view shows the floor";
  // The start's floor is lit: the shader draws it well above the ambient's 13.
  EXPECT_GT(share(brightness["floor"], 0.5), 100);

  turnCamera(kPi, 0.0f);  // back over the floor to the ledge
  compareView(points);
  turnCamera(-kPi / 2, 0.0f);  // the west wall
  compareView(points);
  turnCamera(kPi, 0.0f);  // the east wall
  compareView(points);
  turnCamera(kPi / 2, 0.0f);
  // From the ledge over its top, northwards.
  placeTire(layout::kLoopBackFrom, {0, 1, 0});
  step(60);
  settle();
  compareView(points);
  // Up the loop onto the ceiling, the camera turned with gravity.
  placeTire(layout::kLoopFrom, {0, 1, 0});
  step(5);
  hold("W");
  const int onCeiling = stepUntil(600, [&] {
    return physXWrapper.gravityDirection.z > 0.99f && vehicle->actor->getGlobalPosition().z > 13.0f;
  });
  ASSERT_GT(onCeiling, 0) << "never drove onto the ceiling";
  step(20);
  hold("");
  settle();
  compareView(points);

  std::ostringstream figures;
  for (auto& [surface, diffs] : differences)
    figures << surface << ": " << diffs.size() << " points, median " << share(diffs, 0.5) << ", 99% within "
            << share(diffs, 0.99) << ", largest " << share(diffs, 1.0) << "; ";
  for (const char* surface : {"floor", "wall", "curve", "ceiling", "ledge", "pads"}) {
    SCOPED_TRACE(surface);
    const std::vector<int>& diffs = differences[surface];
    ASSERT_GE(diffs.size(), 100u) << figures.str();
    // A few levels apart: both round every pass to 8 bits and the passes of
    // a shadowed frame add up; the rest is the light's bend across a cell
    // and fixed function clamping the colour at a vertex, not at a pixel.
    EXPECT_LE(share(diffs, 0.5), 3) << figures.str();
    EXPECT_LE(share(diffs, 0.99), 8) << figures.str();
    EXPECT_LE(share(diffs, 1.0), 16) << figures.str();
  }
}

}  // namespace
