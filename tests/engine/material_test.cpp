/*
 * Checks that Material::apply writes its ambient, diffuse, specular and shininess values to the
 * front-face OpenGL material and leaves the back face untouched. Each test applies a material and
 * reads the state back with glGetMaterialfv.
 */
#include "engine/material.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "gl_test.h"

namespace {

using MaterialApply = GlTest;

void expectColor(GLenum face, GLenum name, const float (&expected)[4]) {
    // Starting every component at -1 makes a component the query failed to write show up as a
    // mismatch instead of passing by chance.
    GLfloat value[4] = {-1, -1, -1, -1};
    glGetMaterialfv(face, name, value);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(value[i], expected[i]) << "component " << i;
}

TEST_F(MaterialApply, DefaultsAreWhiteWithoutHighlight) {
    const Material material;
    const float white[4] = {1, 1, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    material.apply();
    expectColor(GL_FRONT, GL_AMBIENT, white);
    expectColor(GL_FRONT, GL_DIFFUSE, white);
    expectColor(GL_FRONT, GL_SPECULAR, black);
    GLfloat shininess = -1;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 0.0f);
}

TEST_F(MaterialApply, SetsFrontFacesOnly) {
    const float backAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};   // OpenGL's initial back material
    const float backDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    Material material;
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float diffuse[4] = {0.5f, 0.6f, 0.7f, 0.25f};
    const float specular[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    std::copy(ambient, ambient + 4, material.ambient);
    std::copy(diffuse, diffuse + 4, material.diffuse);
    std::copy(specular, specular + 4, material.specular);
    material.shininess = 42.0f;
    material.apply();
    expectColor(GL_FRONT, GL_AMBIENT, ambient);
    expectColor(GL_FRONT, GL_DIFFUSE, diffuse);
    expectColor(GL_FRONT, GL_SPECULAR, specular);
    GLfloat shininess = -1;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 42.0f);
    // The back face still reads OpenGL's initial values, which holds only if apply set no
    // back-face material.
    expectColor(GL_BACK, GL_AMBIENT, backAmbient);
    expectColor(GL_BACK, GL_DIFFUSE, backDiffuse);
}

}  // namespace
