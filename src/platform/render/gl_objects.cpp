// GL object wrappers: creation, upload and release.
#include "platform/render/gl_objects.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/render/gl.h"

namespace cm {
namespace {

// Creates GL objects and ties their release to C++ lifetimes, so every function here needs the
// right context current, destructors included. Shader sources pass through Compile, which puts the
// dialect's preamble in front, before ShaderProgram links them. VertexArray records its attribute
// layout once and then takes uploads and draws, while RenderTarget builds on Texture for its
// colour. Binding calls leave their object bound unless they restore it, and FramebufferRestore
// brackets code that changes the target or viewport.
unsigned Compile(GLenum kind, const char* source) {
  const unsigned shader = glCreateShader(kind);
  const char* parts[2] = {ShaderPreamble(CurrentShaderDialect()), source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return shader;
}

}  // namespace

ShaderDialect CurrentShaderDialect() {
  // GLES and WebGL2 contexts name themselves "OpenGL ES N.M ..." by rule; desktop ones never do.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // With no version string, as when no context is current, the answer is the desktop dialect.
  return version && std::strncmp(version, "OpenGL ES", 9) == 0 ? ShaderDialect::Es300
                                                               : ShaderDialect::Desktop330;
}

const char* ShaderPreamble(ShaderDialect dialect) {
  // ES fragment shaders have no default float precision; highp is what the desktop computes in anyway.
  return dialect == ShaderDialect::Es300 ? "#version 300 es\n"
                                           "precision highp float;\n"
                                           "precision highp int;\n"
                                           "precision highp sampler2D;\n"
                                           "precision highp sampler2DShadow;\n"
                                         : "#version 330 core\n";
}

ShaderProgram::ShaderProgram(const char* vertexSource, const char* fragmentSource) {
  const unsigned vertex = Compile(GL_VERTEX_SHADER, vertexSource);
  unsigned fragment = 0;
  // A constructor that throws runs no destructor, so the vertex shader has to be released here
  // when the fragment shader fails to compile.
  try {
    fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    glDeleteShader(vertex);
    throw;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  glLinkProgram(program_);
  // Attached shaders are only marked for deletion; GL frees them together with the program, so
  // nothing else has to keep their names.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    // The destructor will not run after the throw below, so the program is deleted by hand, after
    // its log has been read.
    glDeleteProgram(program_);
    throw std::runtime_error(std::string("shader program does not link: ") + log);
  }
}

ShaderProgram::~ShaderProgram() { glDeleteProgram(program_); }

void ShaderProgram::use() const { glUseProgram(program_); }

// Gives -1 for a name the linked program does not use, which the glUniform calls silently ignore.
int ShaderProgram::uniform(const char* name) const { return glGetUniformLocation(program_, name); }

VertexArray::VertexArray(std::vector<int> layout, bool dynamic) : dynamic_(dynamic) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The full stride must be known before the first attribute is described. For {3, 3} it is 6
  // floats, so each vertex takes 24 bytes and the attributes start at bytes 0 and 12.
  for (int floats : layout) stride_ += floats;
  int offset = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    glEnableVertexAttribArray(static_cast<GLuint>(i));
    // This call ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment, so vbo_
    // must be bound before the loop.
    glVertexAttribPointer(static_cast<GLuint>(i), layout[i], GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(stride_ * sizeof(float)),
                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset * sizeof(float))));
    offset += layout[i];
  }
  // The index buffer binding is part of the vertex array's state, so it is made while vao_ is
  // bound; upload() and draw() then need not bind ebo_ themselves.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBindVertexArray(0);
}

VertexArray::~VertexArray() {
  glDeleteBuffers(1, &ebo_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
}

void VertexArray::upload(std::span<const float> vertices, std::span<const std::uint32_t> indices) {
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const std::size_t vertexBytes = vertices.size_bytes(), indexBytes = indices.size_bytes();
  // Capacity changes only when storage is reallocated: after 1000 bytes, uploads of 400 and then
  // 900 both reuse it. A static array gets new storage on each upload.
  if (dynamic_ && vertexBytes <= vertexCapacity_) {
    // Streaming into the buffer it already has: no reallocation in a steady frame.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), vertices.data());
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices.data(),
                 dynamic_ ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    vertexCapacity_ = vertexBytes;
  }
  // Without indices the old index buffer stays, but indexCount_ below becomes 0 and draw() goes by
  // vertices alone.
  if (!indices.empty()) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), indices.data(),
                 GL_STATIC_DRAW);
    indexCapacity_ = indexBytes;
  }
  glBindVertexArray(0);
  // Divides by the stride, so the layout must hold at least one float. With {3, 3}, 36 floats make
  // 6 vertices, or two triangles.
  vertexCount_ = static_cast<int>(vertices.size() / static_cast<std::size_t>(stride_));
  indexCount_ = static_cast<int>(indices.size());
}

int VertexArray::draw() const {
  glBindVertexArray(vao_);
  if (indexCount_ > 0) {
    glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
    return indexCount_ / 3;
  }
  glDrawArrays(GL_TRIANGLES, 0, vertexCount_);
  return vertexCount_ / 3;
}

// Ignores any uploaded indices. The caller keeps the range within the uploaded vertices, as
// nothing here checks it.
void VertexArray::drawRange(int first, int count) const {
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, first, count);
}

// Leaves the new texture bound on the active unit, replacing what was bound there.
Texture::Texture(glm::ivec2 size, const std::uint8_t* rgba) : size_(size) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // GL's default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
  // be incomplete without this line.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

Texture::~Texture() {
  // The name is 0 for a default-made or moved-from texture, which owns nothing.
  if (texture_) glDeleteTextures(1, &texture_);
}

// Leaves 0 in the source, so just one of the two deletes the GL texture.
Texture::Texture(Texture&& other) noexcept
    : texture_(std::exchange(other.texture_, 0u)), size_(other.size_) {}

Texture& Texture::operator=(Texture&& other) noexcept {
  // Assigning to itself would otherwise delete the very texture it is meant to keep.
  if (this != &other) {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = std::exchange(other.texture_, 0u);
    size_ = other.size_;
  }
  return *this;
}

// The unit stays active afterwards, so later GL_TEXTURE_2D calls act on it until another is
// chosen.
void Texture::bind(int unit) const {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, texture_);
}

RenderTarget::RenderTarget(glm::ivec2 size) : color_(size, nullptr) {
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  // Attaching needs the new framebuffer bound, so the caller's is noted here and put back below;
  // making a target in the middle of a frame does not redirect its drawing.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_.id(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  // An unusable framebuffer is recorded, not thrown, so the owner should ask complete() before
  // drawing into it.
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// The colour texture is released by color_ itself, after this body has run.
RenderTarget::~RenderTarget() {
  glDeleteRenderbuffers(1, &depth_);
  glDeleteFramebuffers(1, &framebuffer_);
}

// Sets the viewport as well, since it does not follow the framebuffer. Neither is put back here; a
// FramebufferRestore made beforehand does that.
void RenderTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, size().x, size().y);
}

std::vector<std::uint8_t> RenderTarget::readPixels() const {
  const glm::ivec2 s = size();
  const std::size_t row = static_cast<std::size_t>(s.x) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(s.y));
  GLint previous = 0;
  // Only the read binding is changed and restored, so reading pixels back leaves the current draw
  // target alone.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  // GL's rows start at the bottom.
  std::vector<std::uint8_t> topDown(bottomUp.size());
  // Row y comes from row s.y - 1 - y: with three rows, the top row of the result is row 2 of what
  // GL returned.
  for (int y = 0; y < s.y; ++y)
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(s.y - 1 - y)),
                row, topDown.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  return topDown;
}

FramebufferRestore::FramebufferRestore() {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
}

// Nested instances unwind in reverse order, so each puts back what was bound when it was made. The
// saved framebuffer must still exist by then.
FramebufferRestore::~FramebufferRestore() {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

}  // namespace cm
