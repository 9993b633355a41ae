/*
 * Sends the material's four front-face terms to fixed-function OpenGL; back faces keep theirs.
 */
#include "engine/material.h"

#include <GL/glew.h>

void Material::apply() const {
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}
