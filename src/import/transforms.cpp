#include "import/transforms.h"

KFbxXMatrix& geometricTransform(KFbxNode* node, KFbxXMatrix& matrix) {
  matrix.SetIdentity();
  if (node == nullptr) return matrix;
  // Each setter keeps the other two parts, so the order only matters for
  // what is read: translation, then rotation, then scaling.
  matrix.SetT(node->GetGeometricTranslation(KFbxNode::eSOURCE_SET));
  matrix.SetR(node->GetGeometricRotation(KFbxNode::eSOURCE_SET));
  matrix.SetS(node->GetGeometricScaling(KFbxNode::eSOURCE_SET));
  return matrix;
}

KFbxXMatrix normalMatrix(const KFbxXMatrix& transform) {
  // Decomposing into translation, rotation and the row lengths as scaling
  // factors (negated together for a mirroring transform) and composing again
  // with the reciprocal factors divides each row by its squared length: the
  // two signs cancel. Doing that division directly lets a degenerate row
  // (a mesh flattened by a zero scale) stay zero instead of dividing by zero.
  KFbxXMatrix normals;
  for (int row = 0; row < 3; ++row) {
    const double x = transform.Get(row, 0), y = transform.Get(row, 1), z = transform.Get(row, 2);
    const double squaredLength = x * x + y * y + z * z;
    for (int column = 0; column < 3; ++column)
      normals.Set(row, column, squaredLength > 0.0 ? transform.Get(row, column) / squaredLength : 0.0);
  }
  return normals;
}
