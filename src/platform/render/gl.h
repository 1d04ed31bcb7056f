// The OpenGL entry points, linked straight from the vendor-neutral libOpenGL; no loader. The browser
// build (CM_GL_ES) takes GL ES 3.0's from emscripten, which WebGL2 serves.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#if defined(CM_GL_ES)
#include <GLES3/gl3.h>
// ES has only the float form.
inline void glClearDepth(double depth) { glClearDepthf(static_cast<float>(depth)); }
#else
#include <GL/glcorearb.h>
#endif
