// Decomposing the transform of a node flattened by a zero scaling factor:
// the rotation keeps the direction of every row that has one and stays a
// rotation, so a flattened node keeps the orientation it was given.

#include <gtest/gtest.h>

#include <cmath>

#include "fbx_test_util.h"

namespace {

// The rotation part of a matrix as SetQ makes it from the matrix's quaternion.
KFbxXMatrix rotationOf(const KFbxXMatrix& m) {
  KFbxXMatrix r;
  r.SetQ(m.GetQ());
  return r;
}

void expectRow(const KFbxXMatrix& m, int row, const KFbxXMatrix& expected, double tolerance) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.Get(row, c), expected.Get(row, c), tolerance) << "row " << row;
}

TEST(FbxFlatMatrix, OneZeroScalingFactorKeepsTheWholeRotation) {
  struct Case {
    KFbxVector4 rotation, scaling;
  };
  const Case cases[] = {
      {{90, 0, 0}, {1, 1, 0}},       // a wall stood up from a flat slab
      {{90, 0, 0}, {2, 3, 0}},
      {{30, -50, 120}, {0, 1, 1}},
      {{-70, 5, 120}, {2, 0, 0.5}},
      {{0, 0, 45}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation[0] << ", " << c.rotation[1] << ", "
                                    << c.rotation[2] << " scaling " << c.scaling[0] << ", " << c.scaling[1]
                                    << ", " << c.scaling[2]);
    const KFbxXMatrix m(KFbxVector4(4, 5, 6), c.rotation, c.scaling);
    const KFbxXMatrix expected = KFbxXMatrix::Rotation(c.rotation);
    const KFbxXMatrix r = rotationOf(m);
    for (int row = 0; row < 3; ++row) expectRow(r, row, expected, 1e-12);
    EXPECT_VEC3_NEAR(m.GetR(), c.rotation[0], c.rotation[1], c.rotation[2], 1e-9);
    EXPECT_VEC3_NEAR(m.GetS(), c.scaling[0], c.scaling[1], c.scaling[2], 1e-12);
    // Scaling alone, as the level converts a mesh: the zero row stays zero.
    KFbxXMatrix scaling = m;
    scaling.SetR(KFbxVector4(0, 0, 0));
    scaling.SetT(KFbxVector4(0, 0, 0));
    EXPECT_VEC3_NEAR(scaling.MultT(KFbxVector4(1, 1, 1)), c.scaling[0], c.scaling[1], c.scaling[2], 1e-12);
  }
}

// Two zero factors leave one direction: it is kept, and the rest is made a
// rotation about it (an unrotated node keeps the identity).
TEST(FbxFlatMatrix, TwoOrThreeZeroFactorsStillGiveARotation) {
  struct Case {
    KFbxVector4 rotation, scaling;
    int keptRow;  // -1: none
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 2}, 2},
      {{90, 0, 0}, {0, 0, 1}, 2},
      {{30, -50, 120}, {0, 3, 0}, 1},
      {{0, 0, 90}, {1, 0, 0}, 0},
      {{30, -50, 120}, {0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keptRow);
    const KFbxXMatrix m(KFbxVector4(0, 0, 0), c.rotation, c.scaling);
    const KFbxXMatrix r = rotationOf(m);
    if (c.keptRow >= 0) expectRow(r, c.keptRow, KFbxXMatrix::Rotation(c.rotation), 1e-12);
    EXPECT_NEAR(r.Determinant3(), 1.0, 1e-12);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double dot = 0;
        for (int k = 0; k < 3; ++k) dot += r.Get(i, k) * r.Get(j, k);
        EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << "rows " << i << " and " << j;
      }
  }
  const KFbxXMatrix flatUnrotated(KFbxVector4(0, 0, 0), KFbxVector4(0, 0, 0), KFbxVector4(0, 0, 2));
  const KFbxXMatrix identity = rotationOf(flatUnrotated);
  for (int row = 0; row < 3; ++row) expectRow(identity, row, KFbxXMatrix(), 0);
}

}  // namespace
