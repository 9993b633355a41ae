// The shipped level read with our FBX reader: what its nodes are by the
// naming conventions, and that the game it describes can be played: a start
// on the floor, six items each with exactly one matching target zone, model
// placements whose files exist, and point lights inside the hall.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/material.h"
#include "import/material_conversion.h"
#include "shipped_data.h"
#include "shipped_layout.h"

using leveltest::Role;
using leveltest::ShippedFile;
using leveltest::roleOf;
using leveltest::tagOf;

namespace {

struct Box {
  double lo[3] = {1e300, 1e300, 1e300};
  double hi[3] = {-1e300, -1e300, -1e300};
  void add(const KFbxVector4& p) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  bool contains(const KFbxVector4& p, double margin = 0) const {
    for (int k = 0; k < 3; ++k)
      if (p[k] < lo[k] - margin || p[k] > hi[k] + margin) return false;
    return true;
  }
};

Box worldBox(KFbxNode* node) {
  Box box;
  for (const KFbxVector4& p : leveltest::worldPoints(node)) box.add(p);
  return box;
}

// The mesh's bounds in its node's own frame (a rotated slab keeps its shape).
Box localBox(KFbxNode* node) {
  Box box;
  KFbxMesh* mesh = node->GetMesh();
  for (int i = 0; i < mesh->GetControlPointsCount(); ++i) box.add(mesh->GetControlPointAt(i));
  return box;
}

// The farthest control point of the tire from its origin: the wheel's radius.
double tireRadius() {
  ShippedFile tire(leveltest::modelPath("tire"));
  EXPECT_TRUE(tire.ok()) << tire.error();
  KFbxNode* node = tire.firstMesh();
  if (node == nullptr) return 0;
  double radius = 0;
  for (const KFbxVector4& p : leveltest::worldPoints(node))
    radius = std::max(radius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  return radius;
}

class ShippedLevel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { level_ = new ShippedFile(leveltest::levelPath()); }
  static void TearDownTestSuite() {
    delete level_;
    level_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(level_->ok()) << level_->error(); }

  static std::vector<KFbxNode*> withRole(Role role) {
    std::vector<KFbxNode*> nodes;
    for (KFbxNode* n : level_->topLevel())
      if (roleOf(n) == role) nodes.push_back(n);
    return nodes;
  }

  static ShippedFile* level_;
};

ShippedFile* ShippedLevel::level_ = nullptr;

TEST_F(ShippedLevel, IsABinaryFbx74File) {
  EXPECT_EQ(level_->version()[0], 7);
  EXPECT_EQ(level_->version()[1], 4);
}

// The counts the level walk will reach: mesh actors by group, zones,
// placements, the start and the lights; nothing it would skip or only print.
TEST_F(ShippedLevel, NodeRolesAndCounts) {
  std::map<Role, int> roles;
  std::map<char, int> meshActorsByFirstLetter;
  for (KFbxNode* n : level_->topLevel()) {
    ++roles[roleOf(n)];
    if (roleOf(n) == Role::MeshActor) ++meshActorsByFirstLetter[n->GetName()[0]];
  }
  EXPECT_EQ(level_->topLevel().size(), 53u);
  EXPECT_EQ(roles[Role::MeshActor], 34);
  EXPECT_EQ(meshActorsByFirstLetter['W'], 24) << "gravity surfaces";
  EXPECT_EQ(meshActorsByFirstLetter['S'], 4) << "gravity surfaces that cast shadows";
  EXPECT_EQ(meshActorsByFirstLetter['I'], 6) << "items";
  EXPECT_EQ(meshActorsByFirstLetter.size(), 3u) << "every drawn surface can be culled, so none is group 0";
  EXPECT_EQ(roles[Role::Trigger], 6);
  EXPECT_EQ(roles[Role::Placement], 8);
  EXPECT_EQ(roles[Role::Start], 1);
  EXPECT_EQ(roles[Role::Light], 4);
  EXPECT_EQ(roles[Role::Marker], 0);
  EXPECT_EQ(roles[Role::Other], 0);
  EXPECT_EQ(roles[Role::Skipped], 0);
}

// The start puts the tire's centre just above the floor, over no other
// actor, so it settles at once.
TEST_F(ShippedLevel, StartMarkerHoldsTheTireJustAboveTheFloor) {
  const std::vector<KFbxNode*> starts = withRole(Role::Start);
  ASSERT_EQ(starts.size(), 1u);
  const KFbxVector4 start = starts[0]->GetGlobalFromDefaultTake().GetT();  // the tire's centre
  const Box floor = worldBox(level_->node("WBfloor"));
  ASSERT_TRUE(floor.contains(KFbxVector4(start[0], start[1], floor.hi[2]), 1e-9)) << "the start lies over the floor";
  const double radius = tireRadius();
  EXPECT_GT(start[2] - floor.hi[2], radius);
  EXPECT_LT(start[2] - floor.hi[2], radius + 0.05);
  for (KFbxNode* n : withRole(Role::MeshActor))
    EXPECT_FALSE(worldBox(n).contains(start, radius)) << "the tire starts inside " << n->GetName();
}

// Items and target zones match by the first character of their tags; the
// zone's tag, read as two digits, numbers its target.
TEST_F(ShippedLevel, EveryItemHasExactlyOneMatchingTargetOutsideIt) {
  std::vector<KFbxNode*> zones = withRole(Role::Trigger);
  std::set<char> zoneFirsts;
  for (KFbxNode* zone : zones) {
    const std::string name = zone->GetName();
    ASSERT_EQ(name.size(), 14u) << name;
    EXPECT_EQ(name.substr(2, name.size() - 4), "itemTarget") << name;
    const std::string tag = tagOf(name);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(tag[0])) && std::isdigit(static_cast<unsigned char>(tag[1])))
        << name;
    EXPECT_NE(tag, "99") << "99 names no target";
    EXPECT_TRUE(zoneFirsts.insert(tag[0]).second) << "two zones begin their tags with " << tag[0];
  }

  std::set<char> shapes;
  int items = 0;
  for (KFbxNode* item : withRole(Role::MeshActor)) {
    const std::string name = item->GetName();
    if (name[0] != 'I') {
      EXPECT_EQ(zoneFirsts.count(tagOf(name)[0]), 0u) << name << " is not an item but matches a target";
      continue;
    }
    ++items;
    shapes.insert(name[1]);
    const std::string tag = tagOf(name);
    int matches = 0;
    for (KFbxNode* zone : zones) {
      if (tagOf(zone->GetName())[0] != tag[0]) continue;
      ++matches;
      const Box inside = worldBox(zone);
      const Box itemBox = worldBox(item);
      const KFbxVector4 centre((itemBox.lo[0] + itemBox.hi[0]) / 2, (itemBox.lo[1] + itemBox.hi[1]) / 2,
                               (itemBox.lo[2] + itemBox.hi[2]) / 2);
      const double reach = (itemBox.hi[0] - itemBox.lo[0]) / 2;
      EXPECT_FALSE(inside.contains(centre, reach)) << name << " starts in its target";
      EXPECT_NEAR(itemBox.lo[2], inside.lo[2], 0.01) << name << " stands on its target's ground";
    }
    EXPECT_EQ(matches, 1) << name;
  }
  EXPECT_EQ(items, 6);
  EXPECT_EQ(shapes, (std::set<char>{'B', 'S', 'C'})) << "boxes, spheres and convex items";

  // Two targets stand on the ledge, higher than the tire can jump (2.5 at
  // most) with a tire to spare.
  const double radius = tireRadius();
  const int high = static_cast<int>(std::count_if(zones.begin(), zones.end(), [radius](KFbxNode* z) {
    return worldBox(z).lo[2] > 2.5 + 2 * radius;
  }));
  EXPECT_EQ(high, 2);
}

// Placement names: 'M', 'L', the blend letter, S or D, the mass letter, the
// model name, the tag. Every model they name has a file with a mesh.
TEST_F(ShippedLevel, PlacementsNameModelsThatExist) {
  std::set<char> staticMass, dynamicMass;
  int transparent = 0;
  std::set<std::string> models;
  std::set<char> zoneFirsts;
  for (KFbxNode* zone : withRole(Role::Trigger)) zoneFirsts.insert(tagOf(zone->GetName())[0]);

  for (KFbxNode* placement : withRole(Role::Placement)) {
    const std::string name = placement->GetName();
    SCOPED_TRACE(name);
    ASSERT_GE(name.size(), 8u);
    ASSERT_TRUE(name[3] == 'S' || name[3] == 'D');
    (name[3] == 'S' ? staticMass : dynamicMass).insert(name[4]);
    const std::string model = name.substr(5, name.size() - 7);
    models.insert(model);
    EXPECT_EQ(zoneFirsts.count(tagOf(name)[0]), 0u) << "a placed model would count as an item";
    if (name[2] == 'B') {
      ++transparent;
      ASSERT_NE(placement->GetMesh(), nullptr) << "a transparent placement takes its alpha from its marker's material";
      Material material;
      readMaterial(placement->GetMesh(), material);
      EXPECT_LT(material.diffuse[3], 1.0f);
      EXPECT_GT(material.diffuse[3], 0.0f);
    }
    ShippedFile file(leveltest::modelPath(model));
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_NE(file.firstMesh(), nullptr);
  }
  EXPECT_GE(transparent, 1);
  EXPECT_FALSE(staticMass.empty());
  // A capital sets the mass; any other letter makes a ghost without
  // collision response or gravity.
  const auto capitals = std::count_if(dynamicMass.begin(), dynamicMass.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  EXPECT_GE(capitals, 2) << "dynamic placements with different masses";
  EXPECT_EQ(models, (std::set<std::string>{"beacon", "crate", "dumbbell", "fan", "pillar"}));
}

// The layout the driving tests use is the file's: the start, every item and
// target, pushes that run straight through item and target, a clear lane
// for speed figures and the loop's starting points.
TEST_F(ShippedLevel, LayoutIsTheFiles) {
  namespace layout = leveltest::layout;
  auto near = [](const KFbxVector4& a, const layout::Point& b) {
    return std::fabs(a[0] - b.x) < 1e-3 && std::fabs(a[1] - b.y) < 1e-3 && std::fabs(a[2] - b.z) < 1e-3;
  };
  EXPECT_TRUE(near(level_->node("MSstart")->GetGlobalFromDefaultTake().GetT(), layout::kStart));

  const double radius = tireRadius();
  for (const layout::ItemAndTarget& run : layout::kItems) {
    SCOPED_TRACE(run.item);
    KFbxNode* item = level_->node(run.item);
    KFbxNode* zone = level_->node(run.target);
    ASSERT_TRUE(item != nullptr && zone != nullptr);
    EXPECT_EQ(tagOf(run.item), tagOf(run.target));
    const Box itemBox = worldBox(item), zoneBox = worldBox(zone);
    EXPECT_TRUE(near(KFbxVector4((itemBox.lo[0] + itemBox.hi[0]) / 2, (itemBox.lo[1] + itemBox.hi[1]) / 2,
                                 (itemBox.lo[2] + itemBox.hi[2]) / 2),
                     run.itemCentre));
    EXPECT_TRUE(near(KFbxVector4((zoneBox.lo[0] + zoneBox.hi[0]) / 2, (zoneBox.lo[1] + zoneBox.hi[1]) / 2, zoneBox.lo[2]),
                     run.targetGround));
    // The push: from behind the item, through it, on into the target.
    const layout::Point& h = run.heading;
    auto along = [&](const layout::Point& p) { return (p.x - run.pushFrom.x) * h.x + (p.y - run.pushFrom.y) * h.y; };
    auto across = [&](const layout::Point& p) { return (p.x - run.pushFrom.x) * h.y - (p.y - run.pushFrom.y) * h.x; };
    EXPECT_GT(along(run.itemCentre), radius + 0.3) << "the tire starts clear of the item";
    EXPECT_GT(along(run.targetGround), along(run.itemCentre));
    EXPECT_NEAR(across(run.itemCentre), 0.0, 1e-9);
    EXPECT_NEAR(across(run.targetGround), 0.0, 1e-9);
    EXPECT_NEAR(run.pushFrom.z - run.targetGround.z, 0.45, 1e-9) << "on the item's ground";
  }

  // The lane: 30 units over the floor, at least a tire's width from every
  // item and placed model.
  const Box floor = worldBox(level_->node("WBfloor"));
  std::vector<std::pair<KFbxVector4, double>> obstacles;  // centre, reach across the floor
  for (KFbxNode* n : withRole(Role::MeshActor))
    if (n->GetName()[0] == 'I') {
      const Box b = worldBox(n);
      obstacles.push_back({KFbxVector4((b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2, 0), (b.hi[0] - b.lo[0]) / 2});
    }
  for (KFbxNode* placement : withRole(Role::Placement)) {
    const std::string name = placement->GetName();
    ShippedFile model(leveltest::modelPath(name.substr(5, name.size() - 7)));
    ASSERT_NE(model.firstMesh(), nullptr);
    double reach = 0;
    for (KFbxNode* part : model.meshNodes())
      for (const KFbxVector4& p : leveltest::worldPoints(part)) reach = std::max(reach, std::hypot(p[0], p[1]));
    obstacles.push_back({placement->GetGlobalFromDefaultTake().GetT(), reach});
  }
  for (double s = 0; s <= 30.0; s += 0.25) {
    const KFbxVector4 at(layout::kLaneStart.x + s * layout::kLaneHeading.x,
                         layout::kLaneStart.y + s * layout::kLaneHeading.y, floor.hi[2]);
    ASSERT_TRUE(floor.contains(at, 1e-9)) << "off the floor at " << s;
    for (const auto& [centre, reach] : obstacles)
      EXPECT_GT(std::hypot(at[0] - centre[0], at[1] - centre[1]), reach + radius + 0.5) << "blocked at " << s;
  }
  EXPECT_TRUE(worldBox(level_->node("WBwallEast")).lo[0] > layout::kLaneStart.x + 30.0 + radius);
  EXPECT_TRUE(worldBox(level_->node("WBwallWest")).hi[0] < layout::kLaneStart.x - radius);

  // The loop's starting points: over the floor, and over the ledge's top.
  EXPECT_TRUE(floor.contains(KFbxVector4(layout::kLoopFrom.x, layout::kLoopFrom.y, floor.hi[2]), 1e-9));
  const Box ledge = worldBox(level_->node("SBledge"));
  EXPECT_TRUE(ledge.contains(KFbxVector4(layout::kLoopBackFrom.x, layout::kLoopBackFrom.y, ledge.hi[2]), 1e-9));
  EXPECT_NEAR(layout::kLoopBackFrom.z - ledge.hi[2], 0.45, 1e-6);
}

// Every drawn mesh is made of closed solids, so that its shadow volumes
// close: each edge joins two polygons, once in each direction (the winding
// agrees across it), no corner of a solid lies on one of its edges (the long
// faces of the hall are cut into cells, and a cell's corner in the middle of
// a neighbour's edge would leave that edge with one polygon), and no polygon
// is flat (a triangle without area faces every way at once). A mesh may hold
// several solids that only touch, such as the parts of a target's pen.
TEST_F(ShippedLevel, EveryDrawnMeshIsClosed) {
  int meshes = 0;
  for (KFbxNode* node : withRole(Role::MeshActor)) {
    const std::string name = node->GetName();
    SCOPED_TRACE(name);
    ++meshes;
    KFbxMesh* mesh = node->GetMesh();
    const std::vector<KFbxVector4> points = leveltest::worldPoints(node);
    std::map<std::pair<int, int>, int> directed;
    // The solids: corners joined by polygons.
    std::vector<int> solid(points.size());
    for (size_t i = 0; i < solid.size(); ++i) solid[i] = static_cast<int>(i);
    auto solidOf = [&solid](int i) {
      while (solid[i] != i) i = solid[i] = solid[solid[i]];
      return i;
    };
    for (int poly = 0; poly < mesh->GetPolygonCount(); ++poly) {
      const int size = mesh->GetPolygonSize(poly);
      ASSERT_GE(size, 3);
      for (int c = 1; c < size; ++c) solid[solidOf(mesh->GetPolygonVertex(poly, c))] = solidOf(mesh->GetPolygonVertex(poly, 0));
      double area[3] = {0, 0, 0};  // Newell's method: twice the area along the normal
      for (int c = 0; c < size; ++c) {
        const int from = mesh->GetPolygonVertex(poly, c), to = mesh->GetPolygonVertex(poly, (c + 1) % size);
        ++directed[{from, to}];
        const KFbxVector4 &a = points[from], &b = points[to];
        area[0] += (a[1] - b[1]) * (a[2] + b[2]);
        area[1] += (a[2] - b[2]) * (a[0] + b[0]);
        area[2] += (a[0] - b[0]) * (a[1] + b[1]);
      }
      EXPECT_GT(std::hypot(area[0], area[1], area[2]), 1e-6) << "polygon " << poly << " has no area";
    }
    for (const auto& [edge, count] : directed) {
      EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " runs one way " << count << " times";
      const auto back = directed.find({edge.second, edge.first});
      EXPECT_TRUE(back != directed.end() && back->second == 1)
          << "edge " << edge.first << "-" << edge.second << " has no polygon running the other way";
    }
    // No corner inside an edge of its solid: the corner's distance from the
    // edge's line, where it falls between the ends.
    for (const auto& [edge, count] : directed) {
      if (edge.first > edge.second) continue;
      const KFbxVector4 &a = points[edge.first], &b = points[edge.second];
      const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      for (size_t i = 0; i < points.size(); ++i) {
        if (static_cast<int>(i) == edge.first || static_cast<int>(i) == edge.second ||
            solidOf(static_cast<int>(i)) != solidOf(edge.first))
          continue;
        const double w[3] = {points[i][0] - a[0], points[i][1] - a[1], points[i][2] - a[2]};
        const double t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / length2;
        if (t <= 1e-9 || t >= 1 - 1e-9) continue;
        const double off = std::hypot(w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]);
        EXPECT_GT(off, 1e-5) << "corner " << i << " lies on edge " << edge.first << "-" << edge.second;
      }
    }
  }
  EXPECT_EQ(meshes, 34);
}

// At least three point lights, each inside the hall and inside no solid.
TEST_F(ShippedLevel, PointLightsStandInOpenSpace) {
  const std::vector<KFbxNode*> lights = withRole(Role::Light);
  ASSERT_GE(lights.size(), 3u);
  Box hall;  // everything the level builds
  for (KFbxNode* solid : withRole(Role::MeshActor))
    for (const KFbxVector4& p : leveltest::worldPoints(solid)) hall.add(p);
  const double floor = worldBox(level_->node("WBfloor")).hi[2];
  for (KFbxNode* light : lights) {
    SCOPED_TRACE(light->GetName());
    ASSERT_NE(light->GetLight(), nullptr);
    EXPECT_EQ(light->GetLight()->GetLightType(), KFbxLight::ePOINT);
    EXPECT_GT(light->GetLight()->GetIntensity(), 0.0);
    const KFbxVector4 at = light->GetGlobalFromDefaultTake().GetT();
    EXPECT_TRUE(hall.contains(at) && at[2] > floor);
    for (KFbxNode* solid : withRole(Role::MeshActor)) {
      const KFbxVector4 local = solid->GetGlobalFromDefaultTake().Inverse().MultT(at);
      EXPECT_FALSE(localBox(solid).contains(local, 0.1)) << "inside " << solid->GetName();
    }
  }
}

}  // namespace
