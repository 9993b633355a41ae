#pragma once
// A surface material of one scene. Index 0 is the scene's default material,
// used by every shape that names no other (or names one that was released).

#include "platform/physx/nx_desc.h"

class NxScene;

class NxMaterial {
public:
    NxMaterialIndex getMaterialIndex() const { return index; }
    NxScene& getScene() const { return *scene; }

    // Changes are refused (with an error) while the scene simulates.
    void loadFromDesc(const NxMaterialDesc& desc);
    void saveToDesc(NxMaterialDesc& desc) const { desc = values; }

    void setRestitution(NxReal r);
    NxReal getRestitution() const { return values.restitution; }
    void setStaticFriction(NxReal f);
    NxReal getStaticFriction() const { return values.staticFriction; }
    void setDynamicFriction(NxReal f);
    NxReal getDynamicFriction() const { return values.dynamicFriction; }
    void setFlags(NxU32 flags);
    NxU32 getFlags() const { return values.flags; }
    void setFrictionCombineMode(NxCombineMode mode);
    NxCombineMode getFrictionCombineMode() const { return values.frictionCombineMode; }
    void setRestitutionCombineMode(NxCombineMode mode);
    NxCombineMode getRestitutionCombineMode() const { return values.restitutionCombineMode; }

    void* userData = nullptr;

    // Layer-internal: made and deleted by NxScene.
    NxMaterial(NxScene* owner, NxMaterialIndex i, const NxMaterialDesc& desc)
        : scene(owner), index(i), values(desc) {}
    const NxMaterialDesc& desc() const { return values; }

private:
    bool writable() const;

    NxScene* scene;
    NxMaterialIndex index;
    NxMaterialDesc values;
};
