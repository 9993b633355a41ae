// Kuvo's Phong shader, fragment stage: per-pixel lighting from the
// fixed-function light, material and light-model state.
//
// "lightNumber" names the pass being drawn:
//   -2      the ambient pass: global ambient x material ambient, no light;
//   0 to 7  the additive pass of that one OpenGL light: its diffuse and
//           specular only (the ambient pass already gave the ambient);
//   -1      every enabled light plus the global ambient, as fixed function
//           (so does any other value).
// The vertex stage turns that into the list of lights to add and the ambient
// term to start from (see phong_basic.vert), and one loop serves every pass:
// one turn for a light's pass, one per enabled light for the all-lights pass.
// Mesa's llvmpipe, the renderer these machines have, runs both sides of every
// branch for every pixel and a loop's body at least once, so a shader with a
// path per pass pays for all of them in each; with the one loop, a light's
// pass pays for one light, and only the ambient pass pays for one it does not
// add. Every light is a point light (w = 1): the game makes no other kind.
#version 130

uniform int lightNumber;
uniform sampler2D diffuseTexture;   // texture unit 0

in vec3 eyePosition;
in vec3 eyeNormal;
in vec2 texCoord;
flat in int lightCount;
flat in int lightOrder;
flat in vec3 ambientTerm;
flat in float shininess;
flat in float alpha;
flat in int untextured;

// Diffuse plus specular of light i, attenuated; Blinn's half vector, so the
// material's shininess means what it does in fixed function. The light
// products are the light's colours times the material's, as OpenGL keeps
// them.
vec3 lightContribution(int i, vec3 normal, vec3 toEye) {
    vec3 toLight = gl_LightSource[i].position.xyz - eyePosition;   // eye space
    float distance = length(toLight);
    toLight = distance > 0.0 ? toLight / distance : normal;
    float attenuation = 1.0 / max(gl_LightSource[i].constantAttenuation +
                                  gl_LightSource[i].linearAttenuation * distance +
                                  gl_LightSource[i].quadraticAttenuation * distance * distance,
                                  1e-6);
    float lambert = max(dot(normal, toLight), 0.0);
    vec3 color = gl_FrontLightProduct[i].diffuse.rgb * lambert;
    if (lambert > 0.0) {
        vec3 halfway = normalize(toLight + toEye);
        // pow(0, 0) is undefined in GLSL (NaN on some drivers); fixed function
        // takes 0 to the power 0 as 1, so a shininess of 0 gives 1.
        float highlight = shininess > 0.0 ? pow(max(dot(normal, halfway), 0.0), shininess) : 1.0;
        color += gl_FrontLightProduct[i].specular.rgb * highlight;
    }
    return color * attenuation;
}

void main() {
    vec3 normal = normalize(eyeNormal);
    // The viewer at infinity along +z, as fixed function has it while the
    // light model's local viewer is off (the game never turns it on), so
    // highlights sit where the fixed-function passes put them.
    vec3 toEye = vec3(0.0, 0.0, 1.0);

    vec3 lit = ambientTerm;
    // A do-while: the body runs once even in the ambient pass, which has no
    // light, and the test after it saves the turn a test before it would cost.
    int order = lightOrder;
    int k = 0;
    do {
        vec3 contribution = lightContribution(order & 7, normal, toEye);
        if (k < lightCount) lit += contribution;
        order >>= 3;
        ++k;
    } while (k < lightCount);

    vec4 texel = texture(diffuseTexture, texCoord);
    if (untextured != 0) texel = vec4(1.0);
    // Lit colour clamped before the texture, as fixed function does.
    gl_FragColor = vec4(clamp(lit, 0.0, 1.0), alpha) * texel;
}
