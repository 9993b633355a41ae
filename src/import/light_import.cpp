#include "import/light_import.h"

#include <cmath>
#include <cstdio>

#include "engine/light.h"
#include "import/refused_nodes.h"  // transformFault

Light* importLight(KFbxNode* node, KFbxXMatrix globalTransform) {
    const KFbxLight* source = node->GetLight();
    if (source == nullptr || source->GetLightType() != KFbxLight::ePOINT) return nullptr;
    // A position that is not finite, or beyond float range, would light
    // nothing sensible and give the light's sphere a pose the physics refuses.
    const std::string fault = transformFault(node);
    if (!fault.empty()) {
        std::printf("Light %s skipped: %s\n", node->GetName(), fault.c_str());
        return nullptr;
    }
    const KFbxDouble3 color = source->GetColor();
    const double intensity = source->GetIntensity();
    // The attenuation terms divide by the intensity; zero, a negative
    // quadratic term or a NaN would leave the light without a range.
    if (!(std::isfinite(intensity) && intensity > 0.0)) {
        std::printf("Light %s skipped: intensity %g gives it no range\n", node->GetName(), intensity);
        return nullptr;
    }

    auto* light = new Light();
    const KFbxVector4 position = globalTransform.GetT();
    light->setPosition(static_cast<float>(position[0]), static_cast<float>(position[1]),
                       static_cast<float>(position[2]));
    light->setColor(static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2]), 1.0f);
    light->setConstantAttenuation(1.0f);
    light->setLinearAttenuation(static_cast<float>(0.1 / intensity));
    light->setQuadraticAttenuation(static_cast<float>(1.0 / intensity));
    return light;
}
