// The gravity loop of the shipped level, from the file's geometry: the
// driving faces of its slabs, followed from the floor the way gravity follows
// them (each time to the face whose normal lies nearest the current one),
// turn by less than 45 degrees at every crease, meet without gaps and come
// round to face up again on the ledge; and the tire's shape lets its hull
// reach the next face at a crease.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shipped_data.h"

using leveltest::ShippedFile;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x = 0, y = 0, z = 0;
  Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator*(double s) const { return {x * s, y * s, z * s}; }
  double dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec cross(const Vec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double length() const { return std::sqrt(dot(*this)); }
};

Vec vec(const KFbxVector4& p) { return {p[0], p[1], p[2]}; }

// A flat face of a slab in world space: one polygon, or every polygon of the
// slab in one plane facing one way.
struct Face {
  Vec normal;  // unit, pointing out of the slab
  std::vector<Vec> corners;
};

std::vector<Face> worldFaces(KFbxNode* node) {
  const std::vector<KFbxVector4> points = leveltest::worldPoints(node);
  const KFbxMesh* mesh = node->GetMesh();
  std::vector<Face> faces;
  for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
    Face face;
    Vec area;  // Newell's method: twice the area along the normal
    const int size = mesh->GetPolygonSize(p);
    for (int c = 0; c < size; ++c) {
      const Vec a = vec(points[mesh->GetPolygonVertex(p, c)]);
      const Vec b = vec(points[mesh->GetPolygonVertex(p, (c + 1) % size)]);
      area = area + a.cross(b);
      face.corners.push_back(a);
    }
    face.normal = area * (1.0 / area.length());
    faces.push_back(face);
  }
  return faces;
}

double degrees(const Vec& a, const Vec& b) { return std::acos(std::clamp(a.dot(b), -1.0, 1.0)) * 180.0 / kPi; }

// The loop in the order the tire drives it up from the floor.
const std::vector<std::string> kLoop = {
    "WBfloor",   "WBcurveA1", "WBcurveA2", "WBcurveA3", "WBwallNorth", "WBcurveB1", "WBcurveB2", "WBcurveB3",
    "WBceiling", "WBcurveC1", "WBcurveC2", "WBcurveC3", "WBwallSouth", "WBcurveD1", "WBcurveD2", "WBcurveD3",
    "SBledge",
};

class GravityLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    ShippedFile level(leveltest::levelPath());
    ASSERT_TRUE(level.ok()) << level.error();
    Vec up{0, 0, 1};  // the tire starts with gravity along -Z
    for (const std::string& name : kLoop) {
      KFbxNode* node = level.node(name);
      ASSERT_NE(node, nullptr);
      ASSERT_TRUE(name[0] == 'W' || name[0] == 'S') << name << " must be a gravity surface";
      const std::vector<Face> faces = worldFaces(node);
      const Face& best = *std::max_element(faces.begin(), faces.end(), [&](const Face& a, const Face& b) {
        return a.normal.dot(up) < b.normal.dot(up);
      });
      // The driving face is cut into cells for the lighting: they are one
      // face, all the polygons of the slab that face that way.
      Face driven{best.normal, {}};
      for (const Face& face : faces)
        if (face.normal.dot(best.normal) > 1 - 1e-9)
          driven.corners.insert(driven.corners.end(), face.corners.begin(), face.corners.end());
      driving_.push_back(driven);
      up = driven.normal;
    }
  }

  // Where a face's plane meets the next one's, in the plane across the loop
  // (every face runs along X): the crease, as a point (y, z).
  static Vec crease(const Face& a, const Face& b) {
    const Vec pa = a.corners[0], pb = b.corners[0];
    // Solve n_a · p = n_a · pa and n_b · p = n_b · pb for p = (0, y, z).
    const double ca = a.normal.dot(pa), cb = b.normal.dot(pb);
    const double det = a.normal.y * b.normal.z - a.normal.z * b.normal.y;
    return {0, (ca * b.normal.z - cb * a.normal.z) / det, (a.normal.y * cb - b.normal.y * ca) / det};
  }
  // How far point p lies outside the face's extent across X (0 inside).
  static double outside(const Face& face, const Vec& p) {
    const Vec along{0, -face.normal.z, face.normal.y};
    double lo = 1e300, hi = -1e300;
    for (const Vec& c : face.corners) {
      lo = std::min(lo, c.dot(along));
      hi = std::max(hi, c.dot(along));
    }
    const double s = p.dot(along);
    return s < lo ? lo - s : (s > hi ? s - hi : 0.0);
  }

  std::vector<Face> driving_;
};

TEST_F(GravityLoop, EveryCreaseTurnsByLessThan45Degrees) {
  ASSERT_EQ(driving_.size(), kLoop.size());
  double total = 0;
  for (size_t k = 0; k + 1 < driving_.size(); ++k) {
    SCOPED_TRACE(kLoop[k] + " to " + kLoop[k + 1]);
    EXPECT_NEAR(driving_[k].normal.x, 0.0, 1e-6) << "the loop turns about X";
    const double turn = degrees(driving_[k].normal, driving_[k + 1].normal);
    // Gravity follows a new normal only within about 45.6 degrees of the
    // current one and only when it differs from it.
    EXPECT_LT(turn, 45.0);
    EXPECT_GT(turn, 1.0);
    // Turning towards the inside of the loop: the tire meets each face ahead
    // of it rather than rolling off an edge.
    const Vec side = driving_[k].normal.cross(driving_[k + 1].normal);
    EXPECT_GT(side.x, 0.0);
    total += turn;
  }
  EXPECT_NEAR(total, 360.0, 1e-6) << "round the loop and facing up again";
  EXPECT_NEAR(driving_.back().normal.z, 1.0, 1e-9);
  EXPECT_GT(driving_.back().corners[0].z, driving_.front().corners[0].z + 2.5) << "the ledge is out of a jump's reach";
}

TEST_F(GravityLoop, ConsecutiveFacesMeetAtTheirCrease) {
  for (size_t k = 0; k + 1 < driving_.size(); ++k) {
    SCOPED_TRACE(kLoop[k] + " to " + kLoop[k + 1]);
    const Vec c = crease(driving_[k], driving_[k + 1]);
    EXPECT_LT(outside(driving_[k], c), 0.01);
    EXPECT_LT(outside(driving_[k + 1], c), 0.01);
  }
}

// The wheel holds the tire's centre one wheel radius R (its culling sphere's
// radius, the farthest point of the mesh) from the face under it. At a crease
// that turns by t, the next face lies only R cos t from the centre: the hull,
// whose radius about the axle is r, touches it when r > R cos t and reports
// the new normal. With r < R the hull stays off flat ground.
TEST_F(GravityLoop, TheTiresHullReachesTheNextFaceAtEveryCrease) {
  // The gentlest crease brings the next face least close.
  double gentlest = 180;
  for (size_t k = 0; k + 1 < driving_.size(); ++k)
    gentlest = std::min(gentlest, degrees(driving_[k].normal, driving_[k + 1].normal));
  ShippedFile tire(leveltest::modelPath("tire"));
  ASSERT_TRUE(tire.ok()) << tire.error();
  ASSERT_NE(tire.firstMesh(), nullptr);
  double wheelRadius = 0, hullRadius = 0;
  for (const KFbxVector4& p : leveltest::worldPoints(tire.firstMesh())) {
    wheelRadius = std::max(wheelRadius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    hullRadius = std::max(hullRadius, std::sqrt(p[1] * p[1] + p[2] * p[2]));
  }
  EXPECT_LT(hullRadius, wheelRadius);
  EXPECT_GT(hullRadius, wheelRadius * std::cos(gentlest * kPi / 180.0) + 0.01);
}

}  // namespace
