#include "import/fbx_sdk_objects.h"

KFbxGeometryConverter* fbxGeometryConverter = nullptr;
