/*
 * Decomposes and rebuilds 4x4 row-vector transforms. The translation, rotation and scaling getters
 * and the rotation and scaling setters all go through Decompose, which splits the upper 3x3 part
 * into signed row lengths and a rotation, repairing rows that a zero scale emptied. The setters
 * change one part and write the matrix back with Compose as scale, then rotation, then
 * translation. Euler angles become row-form axis rotations, multiplied in the order chosen.
 * Inverse, products and point transforms work on the full matrix.
 */
#include "platform/fbx/kfbx_math.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

void multiply3(const double a[3][3], const double b[3][3], double out[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

// Row-form rotation about one axis (0 X, 1 Y, 2 Z) by `degrees`.
void axisRotation(int axis, double degrees, double out[3][3]) {
  const double a = degrees * kDegreesToRadians, c = std::cos(a), s = std::sin(a);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r][k] = r == k ? 1.0 : 0.0;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  out[i][i] = c;
  out[i][j] = s;
  out[j][i] = -s;
  out[j][j] = c;
}

// Row-form rotation from Euler angles in degrees, applied in `order`.
void eulerRotation(const KFbxVector4& angles, int order, double out[3][3]) {
  // Each row lists the axes in the order they apply; an `order` outside 0 .. 5 falls back to XYZ.
  // Every angle is still read from its own axis slot of `angles`, whatever the order.
  static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  const int* axes = kAxes[(order >= 0 && order < 6) ? order : 0];
  double first[3][3], second[3][3], third[3][3], both[3][3];
  axisRotation(axes[0], angles[axes[0]], first);
  axisRotation(axes[1], angles[axes[1]], second);
  axisRotation(axes[2], angles[axes[2]], third);
  // In row form first * second * third applies `first` first, so the product follows the listed
  // order.
  multiply3(first, second, both);
  multiply3(both, third, out);
}

void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Returns false and leaves v untouched when the length is zero or not a number.
bool normalize(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 0.0)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= length;
  return true;
}

// Fills the rows of a rotation that a zero scale left without a direction
// (a node flattened along an axis), so that what comes out is still a
// rotation and the rows that had a direction keep it: one missing row is the
// cross product of the other two (row 0 = row 1 x row 2, and on round); with
// two missing, the next axis of the identity is made square to the row that
// is left and the third is their cross product; with none left, the
// identity. A flattened node then keeps the orientation it was given rather
// than taking an identity row into a tilted frame.
void completeRotation(double rotation[3][3], const bool missing[3]) {
  // Each missing flag counts as 1, so `count` is the number of rows to rebuild.
  const int count = missing[0] + missing[1] + missing[2];
  if (count == 0) return;
  if (count == 3) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) rotation[r][c] = r == c ? 1.0 : 0.0;
    return;
  }
  // With count below 3, at least one row has a direction, so this loop stops within the array.
  int kept = 0;
  while (missing[kept]) ++kept;
  if (count == 1) {
    const int row = missing[0] ? 0 : missing[1] ? 1 : 2;
    cross(rotation[(row + 1) % 3], rotation[(row + 2) % 3], rotation[row]);
    // A zero cross product leaves the row all zero; putting 1 on the diagonal gives it a direction
    // again.
    if (!normalize(rotation[row])) rotation[row][row] = 1.0;  // the other two were parallel
    return;
  }
  // With two rows missing, `kept` is the only direction left, so `next` and `last` are both rows
  // to rebuild.
  const int next = (kept + 1) % 3, last = (kept + 2) % 3;
  // A unit row is parallel to one axis at most, so one of the two will do.
  for (int axis : {next, last}) {
    double* row = rotation[next];
    for (int c = 0; c < 3; ++c) row[c] = c == axis ? 1.0 : 0.0;
    const double along = row[0] * rotation[kept][0] + row[1] * rotation[kept][1] + row[2] * rotation[kept][2];
    for (int c = 0; c < 3; ++c) row[c] -= along * rotation[kept][c];
    // Gram-Schmidt against the kept row; for a kept row (0, 1, 0) in row 0, the Y axis projects to
    // zero and the Z axis is taken instead.
    if (normalize(row)) break;
  }
  // Rows in cyclic order with last = kept x next make a right-handed frame, so the result has
  // determinant +1.
  cross(rotation[kept], rotation[next], rotation[last]);
}

}  // namespace

void KFbxVector4::Normalize() {
  const double length = std::sqrt(mData[0] * mData[0] + mData[1] * mData[1] + mData[2] * mData[2]);
  if (length > 0.0) {
    mData[0] /= length;
    mData[1] /= length;
    mData[2] /= length;
  }
}

KFbxXMatrix::KFbxXMatrix() { SetIdentity(); }

KFbxXMatrix::KFbxXMatrix(const KFbxVector4& t, const KFbxVector4& r, const KFbxVector4& s) {
  SetIdentity();
  SetTRS(t, r, s);
}

void KFbxXMatrix::SetIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

KFbxVector4 KFbxXMatrix::GetT() const { return KFbxVector4(m[3][0], m[3][1], m[3][2], 1.0); }

// Example: a matrix whose diagonal is (-2, 1, 1) has a negative determinant, so s becomes (-2, -1,
// -1) and the rotation rows become (1, 0, 0), (0, -1, 0) and (0, 0, -1), a half turn about X.
void KFbxXMatrix::Decompose(KFbxVector4& t, double rotation[3][3], KFbxVector4& s) const {
  t = GetT();
  const double sign = Determinant3() < 0.0 ? -1.0 : 1.0;
  bool flat[3];
  for (int r = 0; r < 3; ++r) {
    const double length = std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
    s[r] = sign * length;
    // Testing with !(length > 0) also counts a NaN length as flat.
    flat[r] = !(length > 0.0);
    for (int c = 0; c < 3; ++c) rotation[r][c] = flat[r] ? 0.0 : m[r][c] / s[r];
  }
  s[3] = 1.0;
  completeRotation(rotation, flat);
}

// Row r is the rotation row scaled by s[r], which is scaling applied before rotation for row
// vectors. All sixteen entries are written, and the fourth column is reset to (0, 0, 0, 1).
void KFbxXMatrix::Compose(const KFbxVector4& t, const double rotation[3][3], const KFbxVector4& s) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = s[r] * rotation[r][c];
    m[r][3] = 0.0;
  }
  m[3][0] = t[0];
  m[3][1] = t[1];
  m[3][2] = t[2];
  m[3][3] = 1.0;
}

KFbxVector4 KFbxXMatrix::GetS() const {
  KFbxVector4 t, s;
  double rotation[3][3];
  Decompose(t, rotation, s);
  return s;
}

KFbxVector4 KFbxXMatrix::GetR() const {
  KFbxVector4 t, s;
  double rr[3][3];
  Decompose(t, rr, s);
  // rr is the row form; the column form is its transpose, Rz * Ry * Rx.
  const double sinY = -rr[0][2];
  double x, y, z;
  if (std::fabs(sinY) < 0.99999999) {
    y = std::asin(sinY);
    x = std::atan2(rr[1][2], rr[2][2]);
    z = std::atan2(rr[0][1], rr[0][0]);
  } else {  // gimbal lock: Y at +-90 degrees, fold Z into X
    y = sinY > 0.0 ? 3.14159265358979323846 / 2 : -3.14159265358979323846 / 2;
    x = std::atan2(-rr[2][1], rr[1][1]);
    z = 0.0;
  }
  // Angles are returned in degrees with w = 0.
  return KFbxVector4(x / kDegreesToRadians, y / kDegreesToRadians, z / kDegreesToRadians, 0.0);
}

KFbxQuaternion KFbxXMatrix::GetQ() const {
  KFbxVector4 t, s;
  double rr[3][3];
  Decompose(t, rr, s);
  // c[i][j]: the rotation in column form.
  auto c = [&rr](int i, int j) { return rr[j][i]; };
  double x, y, z, w;
  const double trace = c(0, 0) + c(1, 1) + c(2, 2);
  // Each branch divides by a k built from the largest of the trace and the three diagonal entries,
  // which keeps k away from zero.
  if (trace > 0.0) {
    const double k = std::sqrt(trace + 1.0) * 2.0;
    w = 0.25 * k;
    x = (c(2, 1) - c(1, 2)) / k;
    y = (c(0, 2) - c(2, 0)) / k;
    z = (c(1, 0) - c(0, 1)) / k;
  } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
    const double k = std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2)) * 2.0;
    w = (c(2, 1) - c(1, 2)) / k;
    x = 0.25 * k;
    y = (c(0, 1) + c(1, 0)) / k;
    z = (c(0, 2) + c(2, 0)) / k;
  } else if (c(1, 1) > c(2, 2)) {
    const double k = std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2)) * 2.0;
    w = (c(0, 2) - c(2, 0)) / k;
    x = (c(0, 1) + c(1, 0)) / k;
    y = 0.25 * k;
    z = (c(1, 2) + c(2, 1)) / k;
  } else {
    const double k = std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1)) * 2.0;
    w = (c(1, 0) - c(0, 1)) / k;
    x = (c(0, 2) + c(2, 0)) / k;
    y = (c(1, 2) + c(2, 1)) / k;
    z = 0.25 * k;
  }
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  // A zero or non-finite length gives the identity quaternion.
  if (!(length > 0.0)) return KFbxQuaternion();
  return KFbxQuaternion(x / length, y / length, z / length, w / length);
}

// Only the fourth row is written, so the upper 3x3 part, shear included, stays as it is.
void KFbxXMatrix::SetT(const KFbxVector4& t) {
  m[3][0] = t[0];
  m[3][1] = t[1];
  m[3][2] = t[2];
}

void KFbxXMatrix::SetR(const KFbxVector4& eulerDegrees) {
  KFbxVector4 t, s;
  double rotation[3][3];
  Decompose(t, rotation, s);
  // The decomposed rotation is overwritten; only t and s are kept, and the angles apply in XYZ
  // order.
  eulerRotation(eulerDegrees, 0, rotation);
  Compose(t, rotation, s);
}

void KFbxXMatrix::SetQ(const KFbxQuaternion& q) {
  KFbxVector4 t, s;
  double rotation[3][3];
  Decompose(t, rotation, s);
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // This is the column-form matrix of q; the loop that follows transposes it into row form.
  const double c[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) rotation[r][k] = c[k][r];
  Compose(t, rotation, s);
}

void KFbxXMatrix::SetS(const KFbxVector4& newScaling) {
  KFbxVector4 t, s;
  double rotation[3][3];
  Decompose(t, rotation, s);
  // The new factors are used as given, so positive factors on a mirrored matrix drop the mirror
  // that Decompose had spread over its signs.
  Compose(t, rotation, newScaling);
}

void KFbxXMatrix::SetTRS(const KFbxVector4& t, const KFbxVector4& r, const KFbxVector4& s) {
  double rotation[3][3];
  eulerRotation(r, 0, rotation);
  Compose(t, rotation, s);
}

KFbxXMatrix KFbxXMatrix::operator*(const KFbxXMatrix& then) const {
  KFbxXMatrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = m[r][0] * then.m[0][c] + m[r][1] * then.m[1][c] + m[r][2] * then.m[2][c] +
                    m[r][3] * then.m[3][c];
  return out;
}

KFbxXMatrix KFbxXMatrix::Inverse() const {
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[r][c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  // Gauss-Jordan elimination on [M | I] with partial pivoting, which turns the right half into the
  // inverse.
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // A pivot that is too small or not a number means the matrix is treated as singular.
    if (!(std::fabs(a[pivot][col]) > 1e-300)) return KFbxXMatrix();
    for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
    const double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  KFbxXMatrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = a[r][c + 4];
  return out;
}

KFbxVector4 KFbxXMatrix::MultT(const KFbxVector4& p) const {
  KFbxVector4 out;
  // p[3] is ignored and the point is taken with w = 1; out[3] is the fourth column applied to the
  // point.
  for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
  return out;
}

double KFbxXMatrix::Determinant3() const {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

KFbxXMatrix KFbxXMatrix::Rotation(const KFbxVector4& eulerDegrees, int order) {
  double rotation[3][3];
  eulerRotation(eulerDegrees, order, rotation);
  KFbxXMatrix out;
  out.Compose(KFbxVector4(0, 0, 0, 1), rotation, KFbxVector4(1, 1, 1, 1));
  return out;
}

KFbxXMatrix KFbxXMatrix::Translation(const KFbxVector4& t) {
  KFbxXMatrix out;
  out.SetT(t);
  return out;
}

// s[3] is ignored; the translation row stays at the identity.
KFbxXMatrix KFbxXMatrix::Scaling(const KFbxVector4& s) {
  KFbxXMatrix out;
  out.m[0][0] = s[0];
  out.m[1][1] = s[1];
  out.m[2][2] = s[2];
  return out;
}
