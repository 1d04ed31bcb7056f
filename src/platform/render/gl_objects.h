// Owning wrappers of the GL objects the renderer makes: programs, vertex arrays, textures, framebuffers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace cm {

// Which shading language the current context takes: the desktop's GLSL 3.30 core, or GLSL ES 3.00 on a
// GLES 3.0 or WebGL2 context. Read from the context's version string.
enum class ShaderDialect { Desktop330, Es300 };
[[nodiscard]] ShaderDialect CurrentShaderDialect();
// The version line (and, for ES, the default precisions) put in front of every shader source.
[[nodiscard]] const char* ShaderPreamble(ShaderDialect dialect);

// A linked vertex + fragment program; throws std::runtime_error with the driver's log when it fails,
// which only a broken driver does, since the sources are ours. Sources are written once, in the subset
// both dialects share, without a version line: the program puts the context's own in front.
class ShaderProgram {
 public:
  ShaderProgram(const char* vertexSource, const char* fragmentSource);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  void use() const;
  [[nodiscard]] int uniform(const char* name) const;
  [[nodiscard]] unsigned id() const { return program_; }

 private:
  unsigned program_ = 0;
};

// Interleaved float attributes in one buffer, drawn as triangles, with an optional index buffer.
class VertexArray {
 public:
  // Floats per attribute, in location order, e.g. {3, 3} for position and normal.
  explicit VertexArray(std::vector<int> layout, bool dynamic = false);
  ~VertexArray();
  VertexArray(const VertexArray&) = delete;
  VertexArray& operator=(const VertexArray&) = delete;

  void upload(std::span<const float> vertices, std::span<const std::uint32_t> indices = {});
  // Draws every uploaded triangle; returns how many.
  int draw() const;
  // Draws vertices [first, first + count) without indices.
  void drawRange(int first, int count) const;
  [[nodiscard]] int floatsPerVertex() const { return stride_; }

 private:
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  int stride_ = 0;
  int vertexCount_ = 0, indexCount_ = 0;
  std::size_t vertexCapacity_ = 0, indexCapacity_ = 0;  // bytes, for the dynamic buffers
  bool dynamic_ = false;
};

// An RGBA8 texture with linear filtering, clamped at the edges.
class Texture {
 public:
  Texture() = default;
  Texture(glm::ivec2 size, const std::uint8_t* rgba);  // rgba may be null: contents undefined
  ~Texture();
  Texture(Texture&& other) noexcept;
  Texture& operator=(Texture&& other) noexcept;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  void bind(int unit = 0) const;
  [[nodiscard]] unsigned id() const { return texture_; }
  [[nodiscard]] glm::ivec2 size() const { return size_; }

 private:
  unsigned texture_ = 0;
  glm::ivec2 size_{0};
};

// A colour texture and a depth buffer to draw into; the colour texture may then be shown as a picture.
class RenderTarget {
 public:
  explicit RenderTarget(glm::ivec2 size);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  void bind() const;
  [[nodiscard]] const Texture& color() const { return color_; }
  [[nodiscard]] glm::ivec2 size() const { return color_.size(); }
  [[nodiscard]] bool complete() const { return complete_; }
  // RGBA rows from the top, as picture files store them.
  [[nodiscard]] std::vector<std::uint8_t> readPixels() const;

 private:
  Texture color_;
  unsigned framebuffer_ = 0, depth_ = 0;
  bool complete_ = false;
};

// The framebuffer and viewport bound now, put back when this goes out of scope.
class FramebufferRestore {
 public:
  FramebufferRestore();
  ~FramebufferRestore();
  FramebufferRestore(const FramebufferRestore&) = delete;
  FramebufferRestore& operator=(const FramebufferRestore&) = delete;

 private:
  int framebuffer_ = 0;
  int viewport_[4] = {0, 0, 0, 0};
};

}  // namespace cm
