// Materials, textures and lights of the FBX reader. Property values are the
// object's own, else its Definitions template's, else the FBX defaults.
#pragma once

#include <string>
#include <vector>

#include "platform/fbx/kfbx_node.h"
#include "platform/fbx/kstring.h"

struct KFbxDouble3 {
  double mData[3] = {0.0, 0.0, 0.0};
  KFbxDouble3() = default;
  KFbxDouble3(double x, double y, double z) : mData{x, y, z} {}
  double operator[](int i) const { return mData[i]; }
};

class KFbxTexture : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;
  // "FileName", or "RelativeFilename" when the former is empty or missing.
  KString GetFileName() const { return fileName_.empty() ? KString(relativeFileName_) : KString(fileName_); }
  KString GetRelativeFileName() const { return KString(relativeFileName_); }
  // The U and V components of "Scaling".
  double GetScaleU() const { return scaleU_; }
  double GetScaleV() const { return scaleV_; }

 private:
  friend class fbxfile::SceneBuilder;
  std::string fileName_, relativeFileName_;
  double scaleU_ = 1.0, scaleV_ = 1.0;
};

class KFbxSurfaceMaterial : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;
  KString GetShadingModel() const { return KString(shadingModel_); }
  // Textures connected to "DiffuseColor", in file order (not owned).
  const std::vector<KFbxTexture*>& DiffuseTextures() const { return diffuseTextures_; }

 private:
  friend class fbxfile::SceneBuilder;
  std::string shadingModel_;
  std::vector<KFbxTexture*> diffuseTextures_;
};

class KFbxSurfaceLambert : public KFbxSurfaceMaterial {
 public:
  using KFbxSurfaceMaterial::KFbxSurfaceMaterial;
  KFbxDouble3 GetAmbientColor() const { return ambientColor_; }
  double GetAmbientFactor() const { return ambientFactor_; }
  KFbxDouble3 GetDiffuseColor() const { return diffuseColor_; }
  double GetDiffuseFactor() const { return diffuseFactor_; }
  double GetTransparencyFactor() const { return transparencyFactor_; }

 private:
  friend class fbxfile::SceneBuilder;
  KFbxDouble3 ambientColor_{0.2, 0.2, 0.2};
  double ambientFactor_ = 1.0;
  KFbxDouble3 diffuseColor_{0.8, 0.8, 0.8};
  double diffuseFactor_ = 1.0;
  double transparencyFactor_ = 0.0;
};

class KFbxSurfacePhong : public KFbxSurfaceLambert {
 public:
  using KFbxSurfaceLambert::KFbxSurfaceLambert;
  KFbxDouble3 GetSpecularColor() const { return specularColor_; }
  double GetSpecularFactor() const { return specularFactor_; }
  double GetShininessExponent() const { return shininessExponent_; }

 private:
  friend class fbxfile::SceneBuilder;
  KFbxDouble3 specularColor_{0.2, 0.2, 0.2};
  double specularFactor_ = 1.0;
  double shininessExponent_ = 20.0;
};

class KFbxLight : public KFbxNodeAttribute {
 public:
  // "LightType"; files may hold further kinds (area 3, volume 4), returned as they are.
  enum ELightType : int { ePOINT = 0, eDIRECTIONAL = 1, eSPOT = 2 };
  explicit KFbxLight(std::string name) : KFbxNodeAttribute(std::move(name), eLIGHT) {}
  ELightType GetLightType() const { return static_cast<ELightType>(lightType_); }
  KFbxDouble3 GetColor() const { return color_; }    // "Color"
  double GetIntensity() const { return intensity_; }  // "Intensity"

 private:
  friend class fbxfile::SceneBuilder;
  int lightType_ = ePOINT;
  KFbxDouble3 color_{1.0, 1.0, 1.0};
  double intensity_ = 100.0;
};
