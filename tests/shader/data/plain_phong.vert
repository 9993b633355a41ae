// The plain form of Kuvo's Phong shader, vertex stage (see plain_phong.frag):
// hands the eye-space position and normal to the fragment stage, which does
// all the rest per pixel.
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
