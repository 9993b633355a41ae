/*
 * Provides the single-precision geometry used by the physics layer. NxVec3 serves as point and
 * direction, NxQuat as rotation, NxMat33 as rotation or general linear map, and NxMat34 pairs an
 * NxMat33 with a translation for a pose. NxMat33::fromQuat and toQuat convert between the two
 * rotation forms. For a unit quaternion, NxQuat::rot and the matching NxMat33 give the same
 * rotated vector. Everything is inline and works on plain values, with no shared state.
 */
#pragma once
// The physics layer's vector, quaternion and matrix types, in single
// precision. NxMat33 is stored row by row (M[row][column]) and acts on column
// vectors: v' = M·v. NxMat34 is a rotation M and a translation t: p' = M·p + t.
// NxQuat is (x, y, z, w) with w the scalar part.

#include <cmath>

#include "platform/physx/nx_foundation.h"

class NxVec3 {
public:
    // The three members are adjacent with no other data; get() and operator[] treat them as an
    // array of three, and the mesh code relies on NxVec3 being exactly three packed floats.
    NxReal x = 0, y = 0, z = 0;

    NxVec3() = default;
    NxVec3(NxReal ax, NxReal ay, NxReal az) : x(ax), y(ay), z(az) {}
    // Explicit, so a scalar such as 1 is not silently turned into (1, 1, 1) in an expression like
    // v + 1.
    explicit NxVec3(NxReal a) : x(a), y(a), z(a) {}

    void set(NxReal ax, NxReal ay, NxReal az) { x = ax; y = ay; z = az; }
    void zero() { x = y = z = 0; }
    const NxReal* get() const { return &x; }
    // Valid indices are 0, 1 and 2, for x, y and z.
    NxReal& operator[](int i) { return (&x)[i]; }
    NxReal operator[](int i) const { return (&x)[i]; }

    NxVec3 operator+(const NxVec3& v) const { return NxVec3(x + v.x, y + v.y, z + v.z); }
    NxVec3 operator-(const NxVec3& v) const { return NxVec3(x - v.x, y - v.y, z - v.z); }
    NxVec3 operator-() const { return NxVec3(-x, -y, -z); }
    NxVec3 operator*(NxReal s) const { return NxVec3(x * s, y * s, z * s); }
    NxVec3 operator/(NxReal s) const { return NxVec3(x / s, y / s, z / s); }
    NxVec3& operator+=(const NxVec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    NxVec3& operator-=(const NxVec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    NxVec3& operator*=(NxReal s) { x *= s; y *= s; z *= s; return *this; }
    // Exact comparison with no tolerance: components that differ only by rounding compare unequal.
    bool operator==(const NxVec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const NxVec3& v) const { return !(*this == v); }

    NxReal dot(const NxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
    NxVec3 cross(const NxVec3& v) const {
        return NxVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    // Cross product, as the SDK spells it.
    NxVec3 operator^(const NxVec3& v) const { return cross(v); }
    // Dot product, as the SDK spells it.
    NxReal operator|(const NxVec3& v) const { return dot(v); }

    NxReal magnitudeSquared() const { return dot(*this); }
    // (3, 4, 0) gives sqrt(25) = 5.
    NxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    NxReal distance(const NxVec3& v) const { return (*this - v).magnitude(); }
    // Makes the vector unit length and returns its former length; a zero
    // vector stays zero.
    NxReal normalize() {
        NxReal m = magnitude();
        if (m > 0) { x /= m; y /= m; z /= m; }
        return m;
    }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
};

// Lets the scalar come first, as in 2 * v, with the same result as v * 2.
inline NxVec3 operator*(NxReal s, const NxVec3& v) { return v * s; }

class NxQuat {
public:
    // Defaults to (0, 0, 0, 1), the identity rotation, which id() also restores.
    NxReal x = 0, y = 0, z = 0, w = 1;

    NxQuat() = default;
    NxQuat(NxReal ax, NxReal ay, NxReal az, NxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    // Rotation by angleDegrees about axis (normalised here).
    NxQuat(NxReal angleDegrees, const NxVec3& axis) { fromAngleAxis(angleDegrees, axis); }

    void id() { x = y = z = 0; w = 1; }
    void setXYZW(NxReal ax, NxReal ay, NxReal az, NxReal aw) { x = ax; y = ay; z = az; w = aw; }
    void fromAngleAxis(NxReal angleDegrees, const NxVec3& axis) {
        // Converts degrees to radians before the shared path, so 90 becomes about 1.5708.
        fromAngleAxisFast(angleDegrees * 3.14159265358979f / 180.0f, axis);
    }
    // Rotation by angleRadians about axis (normalised here).
    void fromAngleAxisFast(NxReal angleRadians, const NxVec3& axis) {
        NxVec3 a = axis;
        a.normalize();
        // A quaternion holds half the angle: 90° about z gives z = sin 45° ≈ 0.7071 and w = cos
        // 45° ≈ 0.7071. A zero axis stays zero after normalize, which leaves only w set, and for
        // most angles that is not unit length.
        NxReal s = std::sin(angleRadians * 0.5f);
        x = a.x * s; y = a.y * s; z = a.z * s;
        w = std::cos(angleRadians * 0.5f);
    }

    NxReal dot(const NxQuat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    NxReal magnitudeSquared() const { return dot(*this); }
    NxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
    // As with NxVec3::normalize, returns the former length and leaves a zero quaternion unchanged.
    NxReal normalize() {
        NxReal m = magnitude();
        if (m > 0) { x /= m; y /= m; z /= m; w /= m; }
        return m;
    }
    // Negating the vector part reverses the rotation; invert() relies on this, so it gives the
    // true inverse only for a unit quaternion.
    void conjugate() { x = -x; y = -y; z = -z; }
    void invert() { conjugate(); }
    bool isFinite() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
    }

    // this = left × right (apply right first, then left).
    void multiply(const NxQuat& left, const NxQuat& right) { *this = left * right; }
    // Hamilton product: the scalar part is w·b.w minus the dot of the vector parts; the vector
    // part is w·b.v + b.w·v + v × b.v. It does not commute.
    NxQuat operator*(const NxQuat& b) const {
        return NxQuat(w * b.x + x * b.w + y * b.z - z * b.y,
                      w * b.y + y * b.w + z * b.x - x * b.z,
                      w * b.z + z * b.w + x * b.y - y * b.x,
                      w * b.w - x * b.x - y * b.y - z * b.z);
    }
    // Multiplies b in on the right, so b is applied before the rotation already held.
    NxQuat& operator*=(const NxQuat& b) { return *this = *this * b; }

    // v' = 2(v(w² − 0.5) + w(q × v) + q(q · v)), q the vector part.
    NxVec3 rot(const NxVec3& v) const {
        NxVec3 q(x, y, z);
        // Example: 90° about z (z = w ≈ 0.7071) with v = (1, 0, 0). Here w² − 0.5 = 0, q × v = (0,
        // 0.7071, 0) times w gives (0, 0.5, 0), and q · v = 0. Doubling gives (0, 1, 0).
        return (v * (w * w - 0.5f) + q.cross(v) * w + q * q.dot(v)) * 2.0f;
    }
    // The inverse rotation of a unit quaternion.
    NxVec3 invRot(const NxVec3& v) const {
        NxVec3 q(x, y, z);
        // Flipping the sign of the cross term rotates by the conjugate; with the example above,
        // (0, 1, 0) maps back to (1, 0, 0).
        return (v * (w * w - 0.5f) - q.cross(v) * w + q * q.dot(v)) * 2.0f;
    }
    void rotate(NxVec3& v) const { v = rot(v); }
    void inverseRotate(NxVec3& v) const { v = invRot(v); }

    // Spherical interpolation from left (t = 0) to right (t = 1) along the
    // shorter arc; nearly equal quaternions give left.
    void slerp(NxReal t, const NxQuat& left, const NxQuat& right) {
        *this = left;
        NxReal cosine = left.dot(right);
        NxReal sign = 1.0f;
        // q and −q are the same rotation. A negative dot puts right on the far side, so its weight
        // is negated to follow the shorter arc.
        if (cosine < 0) { cosine = -cosine; sign = -1.0f; }
        NxReal sineSquared = 1.0f - cosine * cosine;
        // Below 1e-16 the angle is under about 1e-8 radians, and dividing by sine would magnify
        // rounding, so the result stays left.
        if (sineSquared < 1e-16f) return;
        NxReal sine = std::sqrt(sineSquared);
        NxReal angle = std::atan2(sine, cosine);
        // Example: left identity, right 90° about z, t = 0.5. The angle is π/4 and a = b ≈ 0.3827
        // / 0.7071 ≈ 0.5412. That gives w ≈ 0.9239 and z ≈ 0.3827, a 45° turn about z.
        NxReal a = std::sin((1.0f - t) * angle) / sine;
        NxReal b = sign * std::sin(t * angle) / sine;
        x = left.x * a + right.x * b;
        y = left.y * a + right.y * b;
        z = left.z * a + right.z * b;
        w = left.w * a + right.w * b;
    }
};

class NxMat33 {
public:
    // Defaults to the identity; id() reassigns a default-made matrix.
    NxReal M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // [row][column]

    NxMat33() = default;
    explicit NxMat33(const NxQuat& q) { fromQuat(q); }
    // Takes rows, not columns: NxMat33(a, b, c) · v gives (a·v, b·v, c·v).
    NxMat33(const NxVec3& row0, const NxVec3& row1, const NxVec3& row2) {
        setRow(0, row0); setRow(1, row1); setRow(2, row2);
    }

    void id() { *this = NxMat33(); }
    void zero() {
        for (auto& r : M) r[0] = r[1] = r[2] = 0;
    }
    NxReal& operator()(int row, int column) { return M[row][column]; }
    NxReal operator()(int row, int column) const { return M[row][column]; }

    NxVec3 getRow(int r) const { return NxVec3(M[r][0], M[r][1], M[r][2]); }
    NxVec3 getColumn(int c) const { return NxVec3(M[0][c], M[1][c], M[2][c]); }
    void setRow(int r, const NxVec3& v) { M[r][0] = v.x; M[r][1] = v.y; M[r][2] = v.z; }
    void setColumn(int c, const NxVec3& v) { M[0][c] = v.x; M[1][c] = v.y; M[2][c] = v.z; }

    // Rows from / to a float array of 9, row by row.
    void setRowMajor(const NxReal* m) {
        // Row-major index 3r + c: m[1] lands in M[0][1].
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) M[r][c] = m[3 * r + c];
    }
    void getRowMajor(NxReal* m) const {
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) m[3 * r + c] = M[r][c];
    }
    void setColumnMajor(const NxReal* m) {
        // Column-major index 3c + r: m[1] lands in M[1][0], so one array read both ways yields
        // transposed matrices.
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) M[r][c] = m[3 * c + r];
    }
    void getColumnMajor(NxReal* m) const {
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) m[3 * c + r] = M[r][c];
    }

    // Each result component is one row dotted with v.
    NxVec3 operator*(const NxVec3& v) const {
        return NxVec3(M[0][0] * v.x + M[0][1] * v.y + M[0][2] * v.z,
                      M[1][0] * v.x + M[1][1] * v.y + M[1][2] * v.z,
                      M[2][0] * v.x + M[2][1] * v.y + M[2][2] * v.z);
    }
    // r starts as identity, but every entry is overwritten; because r is separate from both
    // operands, a * a also works.
    NxMat33 operator*(const NxMat33& b) const {
        NxMat33 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.M[i][j] = M[i][0] * b.M[0][j] + M[i][1] * b.M[1][j] + M[i][2] * b.M[2][j];
        return r;
    }
    // out = this · v
    void multiply(const NxVec3& v, NxVec3& out) const { out = *this * v; }
    // out = thisᵀ · v
    void multiplyByTranspose(const NxVec3& v, NxVec3& out) const {
        // Dotting v with each column equals multiplying by the transpose without building it; for
        // a rotation this applies the inverse rotation.
        out = NxVec3(getColumn(0).dot(v), getColumn(1).dot(v), getColumn(2).dot(v));
    }
    // this = left · right
    void multiply(const NxMat33& left, const NxMat33& right) { *this = left * right; }

    NxMat33 getTransposed() const {
        NxMat33 r;
        for (int i = 0; i < 3; ++i) for (int j = 0; j < 3; ++j) r.M[i][j] = M[j][i];
        return r;
    }
    void setTransposed() { *this = getTransposed(); }
    // Cofactor expansion along row 0; a rotation gives 1 and a mirror gives −1.
    NxReal determinant() const {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
               M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    }
    // False (and dest untouched) for a singular matrix.
    bool getInverse(NxMat33& dest) const {
        // Only an exactly zero determinant is refused; a nearly singular matrix is still inverted
        // and can yield very large entries.
        NxReal d = determinant();
        if (d == 0) return false;
        NxReal inv = 1.0f / d;
        // Each entry is the matching cofactor of the transpose (the adjugate) scaled by 1/d.
        dest.M[0][0] = (M[1][1] * M[2][2] - M[1][2] * M[2][1]) * inv;
        dest.M[0][1] = (M[0][2] * M[2][1] - M[0][1] * M[2][2]) * inv;
        dest.M[0][2] = (M[0][1] * M[1][2] - M[0][2] * M[1][1]) * inv;
        dest.M[1][0] = (M[1][2] * M[2][0] - M[1][0] * M[2][2]) * inv;
        dest.M[1][1] = (M[0][0] * M[2][2] - M[0][2] * M[2][0]) * inv;
        dest.M[1][2] = (M[0][2] * M[1][0] - M[0][0] * M[1][2]) * inv;
        dest.M[2][0] = (M[1][0] * M[2][1] - M[1][1] * M[2][0]) * inv;
        dest.M[2][1] = (M[0][1] * M[2][0] - M[0][0] * M[2][1]) * inv;
        dest.M[2][2] = (M[0][0] * M[1][1] - M[0][1] * M[1][0]) * inv;
        return true;
    }

    // Right-handed rotation of column vectors: (0, 1, 0) goes to (0, c, s), so π/2 sends y to z.
    void rotX(NxReal radians) {
        NxReal c = std::cos(radians), s = std::sin(radians);
        *this = NxMat33(NxVec3(1, 0, 0), NxVec3(0, c, -s), NxVec3(0, s, c));
    }
    void rotY(NxReal radians) {
        NxReal c = std::cos(radians), s = std::sin(radians);
        *this = NxMat33(NxVec3(c, 0, s), NxVec3(0, 1, 0), NxVec3(-s, 0, c));
    }
    // rotZ(π/2) sends (1, 0, 0) to (0, 1, 0), matching NxQuat(90, (0, 0, 1)).rot.
    void rotZ(NxReal radians) {
        NxReal c = std::cos(radians), s = std::sin(radians);
        *this = NxMat33(NxVec3(c, -s, 0), NxVec3(s, c, 0), NxVec3(0, 0, 1));
    }

    // The rotation of a unit quaternion.
    void fromQuat(const NxQuat& q) {
        // Each product feeds two entries, so it is computed once. The formulas assume |q| = 1. For
        // 90° about z (z = w ≈ 0.7071) the rows are (0, −1, 0), (1, 0, 0) and (0, 0, 1), the same
        // as rotZ(π/2).
        NxReal xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        NxReal xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        NxReal wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        M[0][0] = 1 - 2 * (yy + zz); M[0][1] = 2 * (xy - wz);     M[0][2] = 2 * (xz + wy);
        M[1][0] = 2 * (xy + wz);     M[1][1] = 1 - 2 * (xx + zz); M[1][2] = 2 * (yz - wx);
        M[2][0] = 2 * (xz - wy);     M[2][1] = 2 * (yz + wx);     M[2][2] = 1 - 2 * (xx + yy);
    }
    // The unit quaternion of a rotation matrix (w ≥ 0 where the largest
    // term allows it).
    void toQuat(NxQuat& q) const {
        NxReal trace = M[0][0] + M[1][1] + M[2][2];
        // A positive trace means |w| > 0.5; otherwise the branch picks the largest diagonal entry.
        // Either way s, four times the chosen component, stays away from zero. Identity: trace 3,
        // s = 4, w = 1, x = y = z = 0.
        if (trace > 0) {
            NxReal s = std::sqrt(trace + 1.0f) * 2;
            q.w = 0.25f * s;
            q.x = (M[2][1] - M[1][2]) / s;
            q.y = (M[0][2] - M[2][0]) / s;
            q.z = (M[1][0] - M[0][1]) / s;
        } else if (M[0][0] > M[1][1] && M[0][0] > M[2][2]) {
            // 180° about x: diagonal (1, −1, −1), trace −1, s = 4, x = 1, and w = y = z = 0.
            NxReal s = std::sqrt(1.0f + M[0][0] - M[1][1] - M[2][2]) * 2;
            q.w = (M[2][1] - M[1][2]) / s;
            q.x = 0.25f * s;
            q.y = (M[0][1] + M[1][0]) / s;
            q.z = (M[0][2] + M[2][0]) / s;
        } else if (M[1][1] > M[2][2]) {
            NxReal s = std::sqrt(1.0f + M[1][1] - M[0][0] - M[2][2]) * 2;
            q.w = (M[0][2] - M[2][0]) / s;
            q.x = (M[0][1] + M[1][0]) / s;
            q.y = 0.25f * s;
            q.z = (M[1][2] + M[2][1]) / s;
        } else {
            NxReal s = std::sqrt(1.0f + M[2][2] - M[0][0] - M[1][1]) * 2;
            q.w = (M[1][0] - M[0][1]) / s;
            q.x = (M[0][2] + M[2][0]) / s;
            q.y = (M[1][2] + M[2][1]) / s;
            q.z = 0.25f * s;
        }
    }
    // Returns false at the first of the nine entries that is NaN or infinite.
    bool isFinite() const {
        for (const auto& r : M)
            for (NxReal v : r)
                if (!std::isfinite(v)) return false;
        return true;
    }
};

class NxMat34 {
public:
    NxMat33 M;
    NxVec3 t;

    NxMat34() = default;
    NxMat34(const NxMat33& rotation, const NxVec3& translation) : M(rotation), t(translation) {}

    void id() { M.id(); t.zero(); }
    bool isFinite() const { return M.isFinite() && t.isFinite(); }

    // Rotates first, then translates; for a direction, use M alone so t is not added.
    NxVec3 operator*(const NxVec3& p) const { return M * p + t; }
    void multiply(const NxVec3& p, NxVec3& out) const { out = *this * p; }
    // this = left · right: rotation left.M·right.M, translation left.M·right.t + left.t.
    void multiply(const NxMat34& left, const NxMat34& right) {
        // Built in r and stored last, so left or right may be this object. Unrotated translations
        // (1, 0, 0) then (0, 2, 0) combine to t = (1, 2, 0).
        NxMat34 r;
        r.M = left.M * right.M;
        r.t = left.M * right.t + left.t;
        *this = r;
    }
    NxMat34 operator*(const NxMat34& right) const {
        NxMat34 r;
        r.multiply(*this, right);
        return r;
    }
    // The inverse of a rigid pose (rotation orthonormal).
    NxMat34 getInverseRT() const {
        NxMat34 r;
        // The transpose inverts only an orthonormal M. The translation is undone in the rotated
        // frame, p = Mᵀ(p' − t); identity rotation with t = (1, 2, 3) gives t = (−1, −2, −3).
        r.M = M.getTransposed();
        r.t = -(r.M * t);
        return r;
    }
    // The general inverse; false when the rotation part is singular.
    bool getInverse(NxMat34& dest) const {
        NxMat33 inv;
        // Nothing is written before this check, so dest keeps its old value for a singular
        // rotation part.
        if (!M.getInverse(inv)) return false;
        dest.M = inv;
        dest.t = -(inv * t);
        return true;
    }
    // Column-major 4x4 OpenGL matrix.
    void getColumnMajor44(NxF32* m) const {
        // Entry (row r, column c) goes to m[4c + r]; t fills m[12..14], the last row is (0, 0, 0,
        // 1), and m needs room for 16 floats.
        m[0] = M.M[0][0]; m[1] = M.M[1][0]; m[2] = M.M[2][0]; m[3] = 0;
        m[4] = M.M[0][1]; m[5] = M.M[1][1]; m[6] = M.M[2][1]; m[7] = 0;
        m[8] = M.M[0][2]; m[9] = M.M[1][2]; m[10] = M.M[2][2]; m[11] = 0;
        m[12] = t.x; m[13] = t.y; m[14] = t.z; m[15] = 1;
    }
};
