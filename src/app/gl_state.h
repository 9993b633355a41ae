#pragma once
// The OpenGL state the game sets once, right after the context exists and
// before anything is uploaded or drawn: smooth shading, lighting, texturing
// modulated by the lit colour, depth test with LEQUAL (the lit passes redraw
// at the depth the ambient pass wrote), counter-clockwise front faces with
// back faces culled, the blend function (blending itself and wireframe by the
// settings), and byte-aligned pixel unpacking, since texture and glyph rows
// are tightly packed. Reads `settings`. Main thread, context current.

void setFixedGlState();
