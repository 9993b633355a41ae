// The layer's vector, quaternion and matrix operations.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physx/nx_math.h"

namespace {

// Checks each axis separately, so a failure names the component that drifted; the default
// tolerance suits unit-scale rotations in single precision.
void expectNear(const NxVec3& a, const NxVec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(NxMath, QuaternionProductAppliesTheRightFactorFirst) {
    NxQuat aboutZ(90, NxVec3(0, 0, 1));
    NxQuat aboutX(90, NxVec3(1, 0, 0));
    // Tracing (0,1,0): 90° about X takes it to (0,0,1), which 90° about Z leaves alone, giving
    // (0,0,1); applying Z first would give (-1,0,0) and then X would keep it there, so the second
    // check tells the two orders apart.
    NxQuat both = aboutZ * aboutX;  // X first, then Z
    expectNear(both.rot(NxVec3(0, 1, 0)), aboutZ.rot(aboutX.rot(NxVec3(0, 1, 0))));
    expectNear(both.rot(NxVec3(0, 1, 0)), NxVec3(0, 0, 1));
    NxQuat viaMultiply;
    viaMultiply.multiply(aboutZ, aboutX);
    // multiply and operator* must agree bit for bit, so exact equality is used rather than a
    // tolerance.
    EXPECT_EQ(viaMultiply.x, both.x);
    EXPECT_EQ(viaMultiply.w, both.w);
    expectNear(both.invRot(both.rot(NxVec3(1, 2, 3))), NxVec3(1, 2, 3));
}

TEST(NxMath, QuaternionAndMatrixConvertBothWays) {
    // The cases cover the identity, a near and an exact half turn where w is at or near zero, a
    // negative angle, and axes that are not unit length.
    const NxQuat cases[] = {NxQuat(), NxQuat(30, NxVec3(1, 2, 3)), NxQuat(179, NxVec3(0, 1, 0)),
                            NxQuat(180, NxVec3(1, 0, 0)), NxQuat(-120, NxVec3(1, 1, 0))};
    for (const NxQuat& q : cases) {
        NxMat33 m(q);
        const NxVec3 v(0.3f, -1.2f, 2.0f);
        expectNear(m * v, q.rot(v));
        NxQuat back;
        m.toQuat(back);
        // q and -q are the same rotation, so the conversion back may return either sign; an
        // absolute dot of 1 accepts both.
        EXPECT_NEAR(std::fabs(back.dot(q)), 1.0f, 1e-5f);
        EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f);
    }
}

TEST(NxMath, HalfTurnAboutXMapsABoxOntoItself) {
    // A half turn built as the import builds it: half angle π/2 in single precision.
    const float half = 1.5707964f;
    // cos of the float nearest π/2 is tiny rather than zero, so w is not exactly zero; the rows
    // must still come out as diag(1, -1, -1).
    NxQuat q(std::sin(half), 0, 0, std::cos(half));
    NxMat33 m(q);
    expectNear(m.getRow(0), NxVec3(1, 0, 0));
    expectNear(m.getRow(1), NxVec3(0, -1, 0));
    expectNear(m.getRow(2), NxVec3(0, 0, -1));
}

TEST(NxMath, PosesComposeRotationThenTranslation) {
    NxMat34 parent(NxMat33(NxQuat(90, NxVec3(0, 0, 1))), NxVec3(10, 0, 0));
    NxMat34 child(NxMat33(), NxVec3(1, 0, 0));
    NxMat34 pose;
    // The child's offset (1,0,0) is turned by the parent's 90° about Z to (0,1,0) and then moved
    // by (10,0,0), giving (10,1,0); the point (1,0,0) goes to (2,0,0), then (0,2,0), then
    // (10,2,0).
    pose.multiply(parent, child);
    expectNear(pose.t, NxVec3(10, 1, 0));
    expectNear(pose * NxVec3(1, 0, 0), NxVec3(10, 2, 0));
    expectNear(pose.getInverseRT() * (pose * NxVec3(4, 5, 6)), NxVec3(4, 5, 6));
    NxMat34 inverse;
    ASSERT_TRUE(pose.getInverse(inverse));
    expectNear(inverse * (pose * NxVec3(4, 5, 6)), NxVec3(4, 5, 6));
    float gl[16];
    // Column-major 4×4: translation sits at indices 12 to 14, entry (1,0) at index 1, entry (0,1)
    // at index 4, and the corner is 1.
    pose.getColumnMajor44(gl);
    EXPECT_EQ(gl[12], pose.t.x);
    EXPECT_EQ(gl[1], pose.M(1, 0));
    EXPECT_EQ(gl[4], pose.M(0, 1));
    EXPECT_EQ(gl[15], 1.0f);
}

TEST(NxMath, SlerpTakesTheShorterArcAndHoldsNearlyEqualEnds) {
    NxQuat from;
    NxQuat to(90, NxVec3(0, 0, 1));
    NxQuat mid;
    mid.slerp(0.5f, from, to);
    NxQuat expected(45, NxVec3(0, 0, 1));
    EXPECT_NEAR(mid.dot(expected), 1.0f, 1e-5f);
    // The same rotation with all signs flipped: still the short way, same result.
    NxQuat flipped(-to.x, -to.y, -to.z, -to.w);
    NxQuat viaFlipped;
    viaFlipped.slerp(0.5f, from, flipped);
    EXPECT_NEAR(viaFlipped.dot(expected), 1.0f, 1e-5f);
    // Ends closer than the threshold give the start unchanged.
    NxQuat close(1e-9f, 0, 0, 1);
    NxQuat held;
    held.slerp(0.7f, from, close);
    EXPECT_EQ(held.x, from.x);
    EXPECT_EQ(held.w, from.w);
    NxQuat end;
    end.slerp(1.0f, from, to);
    EXPECT_NEAR(end.dot(to), 1.0f, 1e-5f);
}

TEST(NxMath, VectorsAndSingularMatrices) {
    NxVec3 v(3, 0, 4);
    // The 3-4-5 triangle gives an exact length, and normalize returns the length it had before
    // scaling.
    EXPECT_EQ(v.magnitude(), 5.0f);
    EXPECT_EQ(v.normalize(), 5.0f);
    expectNear(v, NxVec3(0.6f, 0, 0.8f));
    NxVec3 zero;
    // A zero vector cannot be scaled to unit length: normalize reports 0 and leaves the vector
    // zero.
    EXPECT_EQ(zero.normalize(), 0.0f);
    EXPECT_TRUE(zero.isZero());
    expectNear(NxVec3(1, 0, 0) ^ NxVec3(0, 1, 0), NxVec3(0, 0, 1));
    NxMat33 singular;
    singular.zero();
    NxMat33 untouched;
    // A failed inverse must leave its output alone; the default matrix's (0,0) entry of 1 shows
    // that it was not written.
    EXPECT_FALSE(singular.getInverse(untouched));
    EXPECT_EQ(untouched(0, 0), 1.0f);
    EXPECT_FALSE(NxVec3(NAN, 0, 0).isFinite());
}

}  // namespace
