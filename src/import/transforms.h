#pragma once
// Matrix helpers of the import. Every matrix is the FBX reader's 4x4 double
// matrix acting on row vectors: (x, y, z, 1) x M, the fourth row holding the
// translation, and A * B applying A first, then B.

#include "platform/fbx/fbxsdk.h"

// The node's geometric offset, the transform FBX applies to the node's
// geometry only: its "GeometricScaling" first, then "GeometricRotation"
// (degrees, about X, then Y, then Z), then "GeometricTranslation", all of the
// source pivot set. The node's own transform and animation play no part.
// Fills matrix and returns it.
KFbxXMatrix& geometricTransform(KFbxNode* node, KFbxXMatrix& matrix);

// The matrix that carries normals through transform: each of its first three
// rows divided by that row's squared length (the inverse transpose of the
// upper 3x3 part for a transform without shear), with a zero translation. A
// row of length zero stays zero rather than turning into infinities.
KFbxXMatrix normalMatrix(const KFbxXMatrix& transform);
