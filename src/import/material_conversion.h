#pragma once
// Reads the engine's Material from the first material of an FBX mesh. One
// material serves the whole mesh; a diffuse alpha other than exactly 1.0 is
// what later makes the import build a transparent mesh.

#include "engine/material.h"
#include "platform/fbx/fbxsdk.h"

// Sets material to the Material defaults, then, when the mesh has a material:
// ambient = "AmbientColor" x "AmbientFactor" with alpha 1; diffuse =
// "DiffuseColor" x "DiffuseFactor" with alpha 1 - "TransparencyFactor"; and,
// for a Phong material only, specular = "SpecularColor" x "SpecularFactor"
// with alpha 1 and shininess = "ShininessExponent". Returns material.
Material& readMaterial(KFbxMesh* mesh, Material& material);
