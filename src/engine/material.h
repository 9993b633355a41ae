#pragma once
// The fixed-function material every mesh applies before it draws. The import
// fills it from the model file; a diffuse alpha other than exactly 1.0 makes
// the import create a transparent mesh.

struct Material {
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};   // alpha is the mesh's opacity
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;

    // Sets the front-face material: ambient, diffuse, specular, shininess.
    void apply() const;
};
