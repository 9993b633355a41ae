#pragma once
// Expectations on physics poses for the import tests, and the rotations they
// compare with.

#include <gtest/gtest.h>

#include "platform/physx/nx_physics.h"

namespace importtest {

inline void expectVec(const NxVec3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

inline void expectRotation(const NxMat33& m, const float expected[3][3], float tol = 1e-6f) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.M[r][c], expected[r][c], tol) << "row " << r << " column " << c;
}

inline const float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
inline const float kHalfTurnX[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
inline const float kQuarterTurnZ[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};

}  // namespace importtest
