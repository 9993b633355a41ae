// The plain form of Kuvo's Phong shader, fragment stage: a path for each
// pass, chosen by branches on "lightNumber". The game's shader
// (data/shader/phong_basic.frag) is the same lighting written for a renderer
// that runs every branch for every pixel; it must draw exactly these pixels
// in every pass (tests/shader/shader_plain_form_test.cpp).
//
// "lightNumber" names the pass being drawn:
//   -2      the ambient pass: global ambient x material ambient, no light;
//   0 to 7  the additive pass of that one OpenGL light: its diffuse and
//           specular only (the ambient pass already gave the ambient);
//   -1      every enabled light plus the global ambient, as fixed function.
// GLSL cannot see which fixed-function lights are enabled: the game's light
// code marks an enabled light by an ambient alpha of 0, which fixed function
// never reads (OpenGL starts every light at 1). A disabled light keeps its
// colour and its last position, so nothing else tells it apart.
//
// Meshes without a texture bind texture 0, which has no image; sampling it
// gives opaque black where fixed function ignores the texture, so such a mesh
// is modulated by white instead. Drivers differ in what they report for it:
// some give size 0, Mesa stands a 1x1 opaque black texture in for it. A real
// 1x1 opaque black texture therefore also counts as no texture (it would make
// its mesh plain black anyway); the sure cure is for untextured meshes to bind
// a 1x1 white texture.
#version 130

uniform int lightNumber;
uniform sampler2D diffuseTexture;   // texture unit 0

in vec3 eyePosition;
in vec3 eyeNormal;
in vec2 texCoord;

// Diffuse plus specular of one light, attenuated; Blinn's half vector, so
// the material's shininess means what it does in fixed function.
vec3 lightContribution(int i, vec3 normal, vec3 toEye) {
    vec4 lightPosition = gl_LightSource[i].position;   // eye space
    // w = 0 is a direction (no attenuation); our lights are points (w = 1).
    vec3 toLight = lightPosition.xyz - eyePosition * lightPosition.w;
    float distance = length(toLight);
    toLight = distance > 0.0 ? toLight / distance : normal;
    float attenuation = 1.0;
    if (lightPosition.w != 0.0) {
        attenuation = 1.0 / max(gl_LightSource[i].constantAttenuation +
                                gl_LightSource[i].linearAttenuation * distance +
                                gl_LightSource[i].quadraticAttenuation * distance * distance,
                                1e-6);
    }
    float lambert = max(dot(normal, toLight), 0.0);
    vec3 color = gl_LightSource[i].diffuse.rgb * gl_FrontMaterial.diffuse.rgb * lambert;
    if (lambert > 0.0) {
        vec3 halfway = normalize(toLight + toEye);
        // pow(0, 0) is undefined in GLSL (NaN on some drivers); fixed function
        // takes 0 to the power 0 as 1, so a shininess of 0 gives 1.
        float highlight = gl_FrontMaterial.shininess > 0.0
                              ? pow(max(dot(normal, halfway), 0.0), gl_FrontMaterial.shininess)
                              : 1.0;
        color += gl_LightSource[i].specular.rgb * gl_FrontMaterial.specular.rgb * highlight;
    }
    return color * attenuation;
}

vec3 globalAmbient() {
    return gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb;
}

void main() {
    vec3 normal = normalize(eyeNormal);
    // The viewer at infinity along +z, as fixed function has it while the
    // light model's local viewer is off (the game never turns it on), so
    // highlights sit where the fixed-function passes put them.
    vec3 toEye = vec3(0.0, 0.0, 1.0);

    vec3 lit;
    if (lightNumber == -2) {
        lit = globalAmbient();
    } else if (lightNumber >= 0 && lightNumber < 8) {
        lit = lightContribution(lightNumber, normal, toEye);
    } else {
        lit = globalAmbient();
        for (int i = 0; i < 8; ++i) {
            if (gl_LightSource[i].ambient.a != 0.0) continue;
            lit += lightContribution(i, normal, toEye);
        }
    }

    vec4 texel = texture(diffuseTexture, texCoord);
    ivec2 size = textureSize(diffuseTexture, 0);
    if (size.x == 0 || (size == ivec2(1, 1) && texel == vec4(0.0, 0.0, 0.0, 1.0))) texel = vec4(1.0);
    // Lit colour clamped before the texture, as fixed function does.
    gl_FragColor = vec4(clamp(lit, 0.0, 1.0), gl_FrontMaterial.diffuse.a) * texel;
}
