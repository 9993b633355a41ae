// Kuvo's Phong shader, vertex stage: hands the fragment stage the eye-space
// position and normal it lights every pixel with, and, as flat values, all
// that the pass and the material decide alone: which lights the pass adds,
// the global ambient term, the material's shininess and alpha, and whether a
// texture is bound. Those are the same at every vertex of a draw and are
// worked out here with the arithmetic the fragment stage would use, so the
// picture does not change; what it saves is per-pixel work, which matters on
// a software renderer (Mesa's llvmpipe runs every branch of a fragment shader
// for every pixel). Reads the fixed-function state (matrices, texture
// coordinates, lights, material), so meshes draw through it unchanged.
#version 130

// The pass being drawn: see phong_basic.frag.
uniform int lightNumber;
uniform sampler2D diffuseTexture;   // texture unit 0

out vec3 eyePosition;
out vec3 eyeNormal;
out vec2 texCoord;
// The lights the pass adds, in order: lightCount of them, their numbers
// 3 bits each in lightOrder, the first in the lowest bits.
flat out int lightCount;
flat out int lightOrder;
// What the pass adds without any light: the global ambient times the
// material's ambient, or nothing in a single light's pass.
flat out vec3 ambientTerm;
flat out float shininess;
flat out float alpha;
// 1 when no texture is bound (see below), else 0.
flat out int untextured;

void main() {
    vec4 position = gl_ModelViewMatrix * gl_Vertex;
    eyePosition = position.xyz / position.w;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    texCoord = (gl_TextureMatrix[0] * gl_MultiTexCoord0).st;
    // The same transform as fixed function, so every lighting pass (and the
    // fixed-function shadow volumes) lands on the same depths.
    gl_Position = ftransform();

    // GLSL cannot see which fixed-function lights are enabled: the game's
    // light code marks an enabled light by an ambient alpha of 0, which fixed
    // function never reads (OpenGL starts every light at 1). A disabled light
    // keeps its colour and its last position, so nothing else tells it apart.
    bool oneLight = lightNumber >= 0 && lightNumber < 8;
    int count = 0;
    int order = 0;
    if (oneLight) {
        count = 1;
        order = lightNumber;
    } else if (lightNumber != -2) {
        for (int i = 7; i >= 0; --i) {
            if (gl_LightSource[i].ambient.a == 0.0) {
                order = (order << 3) | i;
                ++count;
            }
        }
    }
    lightCount = count;
    lightOrder = order;
    ambientTerm = oneLight ? vec3(0.0) : gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb;
    shininess = gl_FrontMaterial.shininess;
    alpha = gl_FrontMaterial.diffuse.a;

    // Meshes without a texture bind texture 0, which has no image; sampling
    // it gives opaque black where fixed function ignores the texture, so such
    // a mesh is modulated by white instead. Drivers differ in what they report
    // for it: some give size 0, Mesa stands a 1x1 opaque black texture in for
    // it. A real 1x1 opaque black texture therefore also counts as no texture
    // (it would make its mesh plain black anyway); the sure cure is for
    // untextured meshes to bind a 1x1 white texture.
    ivec2 size = textureSize(diffuseTexture, 0);
    bool noImage = size.x == 0 ||
                   (size == ivec2(1, 1) && texelFetch(diffuseTexture, ivec2(0, 0), 0) == vec4(0.0, 0.0, 0.0, 1.0));
    untextured = noImage ? 1 : 0;
}
