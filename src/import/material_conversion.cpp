#include "import/material_conversion.h"

namespace {

// Colour times factor in single precision, as the fixed-function material
// takes it, with the given alpha.
void setColor(float out[4], const KFbxDouble3& color, double factor, float alpha) {
  const float f = static_cast<float>(factor);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(color[i]) * f;
  out[3] = alpha;
}

const KFbxSurfaceMaterial* firstMaterial(const KFbxMesh& mesh) {
  const int layerIndex = mesh.GetLayerIndex(KFbxLayerElement::eMATERIAL);
  if (layerIndex < 0) return nullptr;
  const KFbxLayerElementMaterial* element = mesh.GetLayer(layerIndex)->GetMaterials();
  // An element whose material array is empty gives null here: the defaults.
  return element != nullptr ? element->GetDirectArray().GetAt(0) : nullptr;
}

}  // namespace

Material& readMaterial(KFbxMesh* mesh, Material& material) {
  material = Material();
  const auto* lambert = dynamic_cast<const KFbxSurfaceLambert*>(mesh != nullptr ? firstMaterial(*mesh) : nullptr);
  if (lambert == nullptr) return material;

  setColor(material.ambient, lambert->GetAmbientColor(), lambert->GetAmbientFactor(), 1.0f);
  // The alpha is formed in double precision so that a factor of 0 gives
  // exactly 1.0, the one value that keeps the mesh opaque.
  setColor(material.diffuse, lambert->GetDiffuseColor(), lambert->GetDiffuseFactor(),
           static_cast<float>(1.0 - lambert->GetTransparencyFactor()));
  if (const auto* phong = dynamic_cast<const KFbxSurfacePhong*>(lambert)) {
    setColor(material.specular, phong->GetSpecularColor(), phong->GetSpecularFactor(), 1.0f);
    material.shininess = static_cast<float>(phong->GetShininessExponent());
  }
  return material;
}
