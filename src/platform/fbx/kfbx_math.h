// Vectors, quaternions and 4x4 double matrices of the FBX reader.
//
// Matrices are stored row by row and act on row vectors: a point (x, y, z) is
// (x, y, z, 1) x M, so the fourth row holds the translation and the product
// A * B is the transform that applies A first and then B. Rotations given as
// Euler angles are in degrees and apply X first, then Y, then Z.
#pragma once

struct KFbxVector2 {
  double mData[2] = {0.0, 0.0};
  KFbxVector2() = default;
  KFbxVector2(double x, double y) : mData{x, y} {}
  double operator[](int i) const { return mData[i]; }
  double& operator[](int i) { return mData[i]; }
};

struct KFbxVector4 {
  double mData[4] = {0.0, 0.0, 0.0, 0.0};
  KFbxVector4() = default;
  KFbxVector4(double x, double y, double z, double w = 0.0) : mData{x, y, z, w} {}
  double operator[](int i) const { return mData[i]; }
  double& operator[](int i) { return mData[i]; }
  // Scales x, y and z to unit length (w untouched); a zero vector stays zero.
  void Normalize();
};

// A unit rotation (x, y, z, w) acting on column vectors: v' = q v q*.
struct KFbxQuaternion {
  double mData[4] = {0.0, 0.0, 0.0, 1.0};
  KFbxQuaternion() = default;
  KFbxQuaternion(double x, double y, double z, double w) : mData{x, y, z, w} {}
  double operator[](int i) const { return mData[i]; }
};

class KFbxXMatrix {
 public:
  KFbxXMatrix();  // identity
  // The matrix that scales by s, then rotates by the Euler angles r, then moves by t.
  KFbxXMatrix(const KFbxVector4& t, const KFbxVector4& r, const KFbxVector4& s);

  void SetIdentity();
  double Get(int row, int column) const { return m[row][column]; }
  void Set(int row, int column, double value) { m[row][column] = value; }

  KFbxVector4 GetT() const;   // translation (the fourth row)
  KFbxVector4 GetR() const;   // rotation as X, Y, Z Euler angles in degrees
  KFbxVector4 GetS() const;   // scaling factors (see below)
  KFbxQuaternion GetQ() const;  // rotation as a unit quaternion
  // Each of these replaces one of translation, rotation and scaling and keeps
  // the other two; the matrix is decomposed first, so any shear is lost.
  void SetT(const KFbxVector4& t);
  void SetR(const KFbxVector4& eulerDegrees);
  void SetQ(const KFbxQuaternion& q);
  void SetS(const KFbxVector4& s);
  void SetTRS(const KFbxVector4& t, const KFbxVector4& r, const KFbxVector4& s);

  // A * B applies A first, then B.
  KFbxXMatrix operator*(const KFbxXMatrix& then) const;
  KFbxXMatrix Inverse() const;  // the identity when the matrix is singular
  // (x, y, z, 1) x M.
  KFbxVector4 MultT(const KFbxVector4& point) const;
  // Determinant of the upper 3x3 part.
  double Determinant3() const;

  // Row-form rotation matrices: Euler angles (degrees) applied in the order
  // given by `order` (0 XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX).
  static KFbxXMatrix Rotation(const KFbxVector4& eulerDegrees, int order = 0);
  static KFbxXMatrix Translation(const KFbxVector4& t);
  static KFbxXMatrix Scaling(const KFbxVector4& s);

 private:
  // Scaling factors are the lengths of the first three rows, all negated when
  // the upper 3x3 part mirrors; the rotation is what remains, its rows that a
  // zero scaling factor left without a direction completed from the others.
  void Decompose(KFbxVector4& t, double rotation[3][3], KFbxVector4& s) const;
  void Compose(const KFbxVector4& t, const double rotation[3][3], const KFbxVector4& s);

  double m[4][4];
};
