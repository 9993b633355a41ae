// Kuvo's Phong shader, vertex stage: hands the eye-space position and normal
// to the fragment stage, which lights every pixel. Reads the fixed-function
// state (matrices, texture coordinates), so meshes draw through it unchanged.
#version 130

out vec3 eyePosition;
out vec3 eyeNormal;
out vec2 texCoord;

void main() {
    vec4 position = gl_ModelViewMatrix * gl_Vertex;
    eyePosition = position.xyz / position.w;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    texCoord = (gl_TextureMatrix[0] * gl_MultiTexCoord0).st;
    // The same transform as fixed function, so every lighting pass (and the
    // fixed-function shadow volumes) lands on the same depths.
    gl_Position = ftransform();
}
