/*
 * Draws the world's canvas through OpenGL in two passes: the draw list goes into an off-screen
 * sRGB texture, which a composite pass then writes to the window. draw_canvas drives each frame:
 * it brings GPU copies of meshes and images up to date by asset id and version, sizes the target,
 * draws the items through one camera, clears the gizmo lines and composites. init has to succeed
 * first, with a GL context current, because it builds the programs, white texture and quad that
 * drawing relies on. Programs for shader materials are built at first use and cached by their
 * source text.
 */
#include "engine/render_gl.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/components.h"
#include "engine/render.h"
#include "engine/render_camera.h"
#include "engine/world.h"

namespace engine {
namespace {

// Shared by the built-in program and by each shader material's program, so v_color and v_uv are
// the names a material's fragment source has to read. The attribute locations must match those
// upload_mesh sets: 0 position, 1 color, 2 UV.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_view_proj;
uniform mat4 u_model;
out vec4 v_color;
out vec2 v_uv;
void main() {
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_view_proj * u_model * vec4(a_pos, 1.0);
}
)";

// u_use_tex skips the sample when nothing is bound for the material. u_opaque forces alpha to 1,
// so an opaque material ignores the alpha of its color, texture and vertices.
const char* kFragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform int u_use_tex;
uniform int u_opaque;
out vec4 o_color;
void main() {
  vec4 c = u_color * v_color;
  if (u_use_tex != 0) c *= texture(u_tex, v_uv);
  if (u_opaque != 0) c.a = 1.0;
  o_color = c;
}
)";

// Draws the linear canvas texture onto the window, encoding sRGB by hand so
// the result does not depend on the window's framebuffer format.
const char* kCompositeVertex = R"(#version 330 core
out vec2 v_uv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Sampling the sRGB canvas texture returns linear values, which encode turns back into sRGB. mix
// takes lo where a channel is at most 0.0031308 and hi elsewhere; the clamp keeps negative values
// away from pow.
const char* kCompositeFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_canvas;
out vec4 o_color;
vec3 encode(vec3 c) {
  vec3 lo = c * 12.92;
  vec3 hi = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
  return mix(hi, lo, vec3(lessThanEqual(c, vec3(0.0031308))));
}
void main() {
  vec4 c = texture(u_canvas, v_uv);
  o_color = vec4(encode(clamp(c.rgb, 0.0, 1.0)), 1.0);
}
)";

// Returns 0 after logging when the source does not compile; a nonzero shader belongs to the
// caller.
GLuint compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "[render] shader compile failed: %s\n", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* vs, const char* fs) {
  // Both stages are compiled before the check, so errors in both get logged.
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) return 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // A shader attached to a program is only flagged by the delete and goes away with the program,
  // so linking still works and nothing needs to keep the names.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    std::fprintf(stderr, "[render] shader link failed: %s\n", log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Column-major translation x rotation x scale. extra_scale acts in local space before the
// rotation, so a 64x32 sprite with scale 2 is drawn 128x64. With scale (2, 1) and a quarter turn,
// local (1, 0) lands at (0, 2) from the translation.
std::array<float, 16> model_matrix(const Transform& t, Vec2 extra_scale) {
  const float c = std::cos(t.rotation), s = std::sin(t.rotation);
  const float sx = t.scale.x * extra_scale.x, sy = t.scale.y * extra_scale.y;
  return {c * sx, s * sx, 0, 0, -s * sy, c * sy, 0, 0, 0, 0, t.scale.z, 0,
          t.translation.x, t.translation.y, t.translation.z, 1};
}

GLint wrap_of(AddressMode m) {
  switch (m) {
    case AddressMode::Repeat: return GL_REPEAT;
    case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    default: return GL_CLAMP_TO_EDGE;
  }
}

// GPU copy of one mesh: vbo holds positions, colors and UVs in that order. count is the number of
// indices to draw, or of vertices for the gizmo lines. Version 0 means never uploaded, since asset
// versions start at 1.
struct GpuMesh {
  GLuint vao = 0, vbo[3] = {0, 0, 0}, ebo = 0;
  GLsizei count = 0;
  std::uint64_t version = 0;
};

// GPU copy of one image, with the same version rule as GpuMesh.
struct GpuTexture {
  GLuint tex = 0;
  std::uint64_t version = 0;
};

// A linked shader material program and the locations of the uniforms
// every program gets from the renderer.
struct ShaderProgram {
  GLuint id = 0;  // 0: the source did not build
  GLint u_view_proj = -1, u_model = -1;
};

}  // namespace

// Holds the GL objects and the caches between frames. Its methods issue GL calls, so they need the
// context that init ran with.
struct GlRenderer::Impl {
  GLuint program = 0, composite = 0;
  GLuint white = 0;  // 1x1 white texture for samplers without an image
  // Keyed by the whole fragment source: materials with equal source share one program, and their
  // uniforms are set again at each draw.
  std::unordered_map<std::string, ShaderProgram> shader_programs;
  GLint u_view_proj = -1, u_model = -1, u_color = -1, u_tex = -1, u_use_tex = -1, u_opaque = -1;
  GLint u_canvas = -1;
  GLuint empty_vao = 0;
  GpuMesh quad;     // unit quad for sprites
  GpuMesh gizmos;   // rebuilt every frame
  GLuint fbo = 0, fbo_tex = 0;
  int fbo_w = 0, fbo_h = 0;
  // Both maps are keyed by asset id, the value Handle::id returns; sync adds and erases their
  // entries.
  std::unordered_map<std::uint64_t, GpuMesh> meshes;
  std::unordered_map<std::uint64_t, GpuTexture> textures;

  void upload_mesh(GpuMesh& g, const Mesh& m) {
    // The GL names are created once and reused by later uploads, which only replace the buffer
    // contents.
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(3, g.vbo);
      glGenBuffers(1, &g.ebo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.positions.size() * sizeof(Vec3)), m.positions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    if (!m.colors.empty()) {
      // glVertexAttribPointer records whichever array buffer is bound at the call, so each buffer
      // has to be bound before its pointer is set.
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo[1]);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.colors.size() * sizeof(float) * 4), m.colors.data(),
                   GL_STATIC_DRAW);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 4, nullptr);
    } else {
      // With the array off, the constant set in draw_gpu_mesh is read instead. This also matters
      // on a second upload: a mesh that lost its colors would otherwise keep reading the old
      // buffer.
      glDisableVertexAttribArray(1);
    }
    if (!m.uvs.empty()) {
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo[2]);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.uvs.size() * sizeof(Vec2)), m.uvs.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vec2), nullptr);
    } else {
      glDisableVertexAttribArray(2);
    }
    // The element buffer binding is stored in the vertex array, so this must happen while g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    g.count = m.valid() ? GLsizei(m.indices.size()) : 0;  // a broken mesh draws nothing
    // Unbinding keeps later element buffer binds from changing this mesh's vertex array.
    glBindVertexArray(0);
  }

  static void free_mesh(GpuMesh& g) {
    if (!g.vao) return;
    glDeleteBuffers(3, g.vbo);
    glDeleteBuffers(1, &g.ebo);
    glDeleteVertexArrays(1, &g.vao);
    // Resetting to zeros makes a second call return early and lets the struct be uploaded again
    // from scratch.
    g = GpuMesh{};
  }

  // Uploads the image with its mip chain and sampler settings. An invalid image becomes a single
  // white texel, so a material using it shows its plain color.
  void upload_texture(GpuTexture& g, const Image& img) {
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With the sRGB format the GPU decodes color to linear when sampling, which the shaders
    // expect; alpha is not decoded.
    const GLint internal = img.format == TextureFormat::Rgba8Srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    const bool ok = img.valid();
    std::uint32_t w = img.width, h = img.height;
    const std::size_t levels = ok ? img.levels.size() : 1;
    for (std::size_t l = 0; l < levels; ++l) {
      const std::uint8_t white[4] = {255, 255, 255, 255};
      glTexImage2D(GL_TEXTURE_2D, GLint(l), internal, ok ? GLsizei(w) : 1, ok ? GLsizei(h) : 1, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, ok ? img.levels[l].data() : white);
      // Same halving as Image::valid, so the size given to GL matches the bytes of each level: 5x2
      // is followed by 2x1, then 1x1.
      w = std::max(1u, w / 2);
      h = std::max(1u, h / 2);
    }
    const Sampler& s = img.sampler;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The chain may stop before 1x1. Without this limit GL would treat the texture as incomplete
    // when a mipmap filter is used.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_of(s.address_u));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_of(s.address_v));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, s.mag == FilterMode::Nearest ? GL_NEAREST : GL_LINEAR);
    GLint min = s.min == FilterMode::Nearest ? GL_NEAREST : GL_LINEAR;
    // Mipmap filters are chosen only when there is more than one level; a single level uses the
    // plain minification filter and ignores s.mip.
    if (levels > 1) {
      if (s.min == FilterMode::Nearest)
        min = s.mip == FilterMode::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
      else
        min = s.mip == FilterMode::Nearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, s.lod_min);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, s.lod_max);
  }

  // Matches the GPU copies to the asset stores. Assets::sync reports version 0 for an asset whose
  // last handle is gone and a null value for a removed one; either way the GPU copy is freed. A
  // removed asset that is still held is reported on each call, so finding no entry is normal.
  void sync(World& world) {
    if (auto m = world.try_res_mut<Assets<Mesh>>()) {
      m.bypass_change_detection().sync([&](std::uint64_t id, std::uint64_t version, Mesh* mesh) {
        auto it = meshes.find(id);
        if (version == 0 || !mesh) {
          if (it != meshes.end()) {
            free_mesh(it->second);
            meshes.erase(it);
          }
          return;
        }
        // A new entry starts at version 0, which differs from any live asset's version, so the
        // first sighting always uploads.
        GpuMesh& g = meshes[id];
        if (g.version != version) {
          upload_mesh(g, *mesh);
          g.version = version;
          // Written through the pointer and not get_mut, so the version stays the same and the
          // emptied lists are not uploaded over the GPU copy. The flag has to remain false, as
          // build_draw_list accepts a mesh without indices only then.
          if (!mesh->keep_after_upload) *mesh = Mesh{{}, {}, {}, {}, false};
        }
      });
    }
    if (auto m = world.try_res_mut<Assets<Image>>()) {
      m.bypass_change_detection().sync([&](std::uint64_t id, std::uint64_t version, const Image* img) {
        auto it = textures.find(id);
        if (version == 0 || !img) {
          if (it != textures.end()) {
            glDeleteTextures(1, &it->second.tex);
            textures.erase(it);
          }
          return;
        }
        GpuTexture& g = textures[id];
        if (g.version != version) {
          upload_texture(g, *img);
          g.version = version;
        }
      });
    }
  }

  // Creates the off-screen target on first use and reallocates its storage only when the size
  // changes. The framebuffer and texture names stay the same across resizes.
  void ensure_target(int w, int h) {
    if (fbo && w == fbo_w && h == fbo_h) return;
    if (!fbo) {
      glGenFramebuffers(1, &fbo);
      glGenTextures(1, &fbo_tex);
    }
    glBindTexture(GL_TEXTURE_2D, fbo_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minification filter needs mipmaps, which this texture does not have. The
    // composite maps texels to pixels one to one, so nearest loses nothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo_tex, 0);
    fbo_w = w;
    fbo_h = h;
  }

  // Sets uniforms on the current program, so the built-in program has to be in use. It also sets
  // the blend state for the next draw.
  void bind_material(const Color& color, const Handle<Image>& texture, AlphaMode alpha) {
    const auto lin = color.linear();
    glUniform4f(u_color, lin[0], lin[1], lin[2], lin[3]);
    const GpuTexture* t = nullptr;
    if (texture)
      if (auto it = textures.find(texture.id()); it != textures.end()) t = &it->second;
    glUniform1i(u_use_tex, t ? 1 : 0);
    if (t) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, t->tex);
    }
    glUniform1i(u_opaque, alpha == AlphaMode::Opaque ? 1 : 0);
    if (alpha == AlphaMode::Blend) {
      glEnable(GL_BLEND);
      // Alpha uses a source factor of one so coverage adds up properly: alpha 0.5 over 1 gives 0.5
      // + 0.5 = 1, where a source-alpha factor would give 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
  }

  const ShaderProgram& shader_program(const std::string& fragment) {
    auto it = shader_programs.find(fragment);
    if (it != shader_programs.end()) return it->second;
    ShaderProgram p;
    p.id = link(kVertex, fragment.c_str());  // a failure is reported once: the entry stays
    if (p.id) {
      p.u_view_proj = glGetUniformLocation(p.id, "u_view_proj");
      p.u_model = glGetUniformLocation(p.id, "u_model");
    }
    // References into an unordered_map survive rehashing, so the returned one stays valid as more
    // programs are added.
    return shader_programs.emplace(fragment, p).first->second;
  }

  // Makes the shader material's program current with its uniforms and
  // textures; false when its program did not build.
  bool use_shader_material(const ShaderMaterial& m, const std::array<float, 16>& view_proj,
                           const std::array<float, 16>& model) {
    const ShaderProgram& p = shader_program(m.fragment);
    if (!p.id) return false;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.u_view_proj, 1, GL_FALSE, view_proj.data());
    glUniformMatrix4fv(p.u_model, 1, GL_FALSE, model.data());
    for (const auto& u : m.uniforms) {
      const GLint loc = glGetUniformLocation(p.id, u.name.c_str());
      // The program has no active uniform of this name, so the value is skipped.
      if (loc < 0) continue;
      switch (u.size) {
        case 1: glUniform1fv(loc, 1, u.value.data()); break;
        case 2: glUniform2fv(loc, 1, u.value.data()); break;
        case 3: glUniform3fv(loc, 1, u.value.data()); break;
        default: glUniform4fv(loc, 1, u.value.data()); break;
      }
    }
    GLint unit = 0;
    for (const auto& [name, image] : m.textures) {
      const GLint loc = glGetUniformLocation(p.id, name.c_str());
      // Skipping here leaves unit unchanged, so the textures actually used occupy consecutive
      // units from 0.
      if (loc < 0) continue;
      GLuint tex = white;
      if (image)
        if (auto it = textures.find(image.id()); it != textures.end()) tex = it->second.tex;
      glActiveTexture(GLenum(GL_TEXTURE0 + unit));
      glBindTexture(GL_TEXTURE_2D, tex);
      glUniform1i(loc, unit);
      ++unit;
    }
    // Later binds, such as those in upload_texture, act on the active unit, so it is put back to
    // 0.
    glActiveTexture(GL_TEXTURE0);
    if (m.alpha_mode == AlphaMode::Blend) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    return true;
  }

  void draw_gpu_mesh(const GpuMesh& g, GLenum mode) {
    if (!g.vao || g.count == 0) return;
    glBindVertexArray(g.vao);
    // Absent attributes read constants: white color, zero UV.
    glVertexAttrib4f(1, 1, 1, 1, 1);
    // These constants are context state, not part of the vertex array, and affect only attributes
    // whose array is disabled.
    glVertexAttrib2f(2, 0, 0);
    // Gizmo lines carry no indices, so their vertices are drawn in order, two per line.
    if (mode == GL_LINES)
      glDrawArrays(GL_LINES, 0, g.count);
    else
      glDrawElements(mode, g.count, GL_UNSIGNED_INT, nullptr);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
GlRenderer::~GlRenderer() = default;

// Builds what lasts for the renderer's lifetime. Returns false, with the reason logged by compile
// or link, before any texture or quad is made.
bool GlRenderer::init() {
  Impl& r = *impl_;
  r.program = link(kVertex, kFragment);
  r.composite = link(kCompositeVertex, kCompositeFragment);
  if (!r.program || !r.composite) return false;
  r.u_view_proj = glGetUniformLocation(r.program, "u_view_proj");
  r.u_model = glGetUniformLocation(r.program, "u_model");
  r.u_color = glGetUniformLocation(r.program, "u_color");
  r.u_tex = glGetUniformLocation(r.program, "u_tex");
  r.u_use_tex = glGetUniformLocation(r.program, "u_use_tex");
  r.u_opaque = glGetUniformLocation(r.program, "u_opaque");
  r.u_canvas = glGetUniformLocation(r.composite, "u_canvas");
  // The core profile draws only with a vertex array bound, even when the shader reads no
  // attributes, as in the composite pass.
  glGenVertexArrays(1, &r.empty_vao);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &r.white);
  glBindTexture(GL_TEXTURE_2D, r.white);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  Mesh quad;
  quad.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  // V runs downward: the top corners get 0 because the first row of image data sits at v = 0, so
  // images appear upright in the y-up world.
  quad.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  r.upload_mesh(r.quad, quad);
  return true;
}

// Renders one frame. width and height are the target's pixels, while logical_w and logical_h feed
// the camera: with 1600x1200 pixels and a logical 800x600, one world unit at scale 1 covers 2
// pixels.
void GlRenderer::draw_canvas(World& world, int width, int height, float logical_w, float logical_h) {
  Impl& r = *impl_;
  if (width <= 0 || height <= 0 || !r.program) return;
  // Runs before the draw list is used, so assets added or changed since the last frame already
  // have current GPU copies when they are looked up.
  r.sync(world);
  r.ensure_target(width, height);

  glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
  glViewport(0, 0, width, height);
  // Shaders output linear color; with this on, GL encodes on write to the sRGB target and blends
  // in linear space.
  glEnable(GL_FRAMEBUFFER_SRGB);
  // Depth comes only from the order of the draw list, so later items cover earlier ones.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  const ClearColor* clear = world.try_res<ClearColor>();
  const auto c = (clear ? clear->color : Color::srgba(0, 0, 0, 1)).linear();
  glClearColor(c[0], c[1], c[2], c[3]);
  glClear(GL_COLOR_BUFFER_BIT);

  // The single active camera.
  std::optional<CameraView> view;
  for (auto [e, cam, t, proj] : world.query<const Camera2d, const Transform, const OrthographicProjection>()) {
    if (!cam.active) continue;
    // A second active camera drops the view altogether: no item is drawn and the canvas shows just
    // the clear color.
    if (view) {
      view.reset();
      break;
    }
    view = CameraView{Vec2{t.translation.x, t.translation.y}, proj.scale, Vec2{logical_w, logical_h}};
  }
  if (view) {
    const auto vp = view_projection(*view);
    glUseProgram(r.program);
    // Uniform values belong to the program, so these hold for the whole loop even when a shader
    // material switches programs in between.
    glUniformMatrix4fv(r.u_view_proj, 1, GL_FALSE, vp.data());
    glUniform1i(r.u_tex, 0);
    const auto* meshes = world.try_res<Assets<Mesh>>();
    const auto* materials = world.try_res<Assets<ColorMaterial>>();
    const auto* images = world.try_res<Assets<Image>>();
    for (const DrawItem& item : build_draw_list(world)) {
      if (item.kind == DrawItem::Kind::Mesh) {
        const Transform* t = world.get<Transform>(item.entity);
        // The lookups can be dereferenced because build_draw_list emits a Mesh item only when the
        // store and both components exist.
        const ColorMaterial* mat = materials->get(world.get<MeshMaterial2d>(item.entity)->material);
        const auto& handle = world.get<Mesh2d>(item.entity)->mesh;
        auto it = r.meshes.find(handle.id());
        if (!t || !mat || !meshes->get(handle) || it == r.meshes.end()) continue;
        const auto model = model_matrix(*t, Vec2{1, 1});
        glUniformMatrix4fv(r.u_model, 1, GL_FALSE, model.data());
        r.bind_material(mat->color, mat->texture, mat->alpha_mode);
        r.draw_gpu_mesh(it->second, GL_TRIANGLES);
      } else if (item.kind == DrawItem::Kind::ShaderMesh) {
        const Transform* t = world.get<Transform>(item.entity);
        const auto* shaders = world.try_res<Assets<ShaderMaterial>>();
        const ShaderMaterial* mat =
            shaders ? shaders->get(world.get<MeshShaderMaterial2d>(item.entity)->material) : nullptr;
        auto it = r.meshes.find(world.get<Mesh2d>(item.entity)->mesh.id());
        if (!t || !mat || it == r.meshes.end()) continue;
        const bool ok = r.use_shader_material(*mat, vp, model_matrix(*t, Vec2{1, 1}));
        if (ok) r.draw_gpu_mesh(it->second, GL_TRIANGLES);
        // The shader material may have changed the program; the other branches set their uniforms
        // on the built-in one.
        glUseProgram(r.program);
      } else if (item.kind == DrawItem::Kind::Sprite) {
        const Transform* t = world.get<Transform>(item.entity);
        const Sprite* s = world.get<Sprite>(item.entity);
        const auto size = s ? sprite_size(*s, images) : std::nullopt;
        if (!t || !size) continue;
        // The quad is one unit wide, so scaling it by the sprite's size gives its world size.
        const auto model = model_matrix(*t, *size);
        glUniformMatrix4fv(r.u_model, 1, GL_FALSE, model.data());
        r.bind_material(s->tint, s->image, AlphaMode::Blend);
        r.draw_gpu_mesh(r.quad, GL_TRIANGLES);
      } else {
        // Not null: the list has a Gizmos item only when the resource exists and has lines.
        const auto* g = world.try_res<Gizmos>();
        Mesh lines;
        for (const auto& l : g->lines) {
          const auto col = l.color.linear();
          lines.positions.push_back({l.start.x, l.start.y, 0});
          lines.positions.push_back({l.end.x, l.end.y, 0});
          lines.colors.push_back(col);
          lines.colors.push_back(col);
        }
        r.upload_mesh(r.gizmos, lines);
        // upload_mesh took the count from the empty index list, giving 0, so the vertex count
        // replaces it: 3 lines give 6.
        r.gizmos.count = GLsizei(lines.positions.size());
        const auto model = model_matrix(Transform{}, Vec2{1, 1});
        glUniformMatrix4fv(r.u_model, 1, GL_FALSE, model.data());
        r.bind_material(Color::linear_rgba(1, 1, 1, 1), Handle<Image>(), AlphaMode::Blend);
        r.draw_gpu_mesh(r.gizmos, GL_LINES);
      }
    }
    glBindVertexArray(0);
  }
  // Done even when no camera drew them, so lines do not pile up over frames.
  if (auto g = world.try_res_mut<Gizmos>()) g.bypass_change_detection().lines.clear();

  // Composite onto the window.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The composite shader already encodes sRGB; left on, an sRGB window framebuffer would encode a
  // second time.
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The last item drawn may have left blending on, which would mix the canvas with old window
  // contents.
  glDisable(GL_BLEND);
  glViewport(0, 0, width, height);
  glUseProgram(r.composite);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, r.fbo_tex);
  glUniform1i(r.u_canvas, 0);
  glBindVertexArray(r.empty_vao);
  // Vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3): one triangle that covers
  // the whole window, with UVs from 0 to 1 across the visible part.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace engine
