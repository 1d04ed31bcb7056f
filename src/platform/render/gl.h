// The OpenGL 3.3 core entry points, linked straight from the vendor-neutral libOpenGL; no loader.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
