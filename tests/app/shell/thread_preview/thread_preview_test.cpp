// The shaded thread ribbon: the profile constants, the sRGB transfer, the
// stations and widths along a stitch, the flat, point-light and environment
// shading, the jitter hash and the GUI mesh hand-over.

#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <cmath>

#include "app/shell/hdri/hdri.h"
#include "app/shell/thread_preview/thread_preview.h"
#include "engine/platform_hdr.h"
#include "engine/render_color.h"
#include "model/objects/resources.h"

namespace {

using namespace thread_preview;

// Canvas pixels per millimetre: stitch coordinates are in pixels, while light positions are in
// millimetres, so a 10 mm stitch is 37.795 long.
constexpr float kPx = 3.7795f;
const engine::Color kGrey = engine::Color::srgba(0.5f, 0.5f, 0.5f, 1.0f);

// Lighting switched off, so colours depend on the stitch's direction and not on a light. Geometry
// tests use it to keep shading out of the way.
objects::LightingSettings flat() {
  objects::LightingSettings l;
  l.lighting_enabled = false;
  return l;
}

TEST(RibbonProfile, ConstantsTable) {
  // Five lanes across the ribbon, from the left edge (u = 1) to the right (u = -1). nx is 0.992115
  // x u and nz completes a unit normal: for u = 0.5, nx = 0.496058 and nz = sqrt(1 - 0.246073) =
  // 0.868290.
  const ProfilePoint want[5] = {{1.0f, 0.992115f, 0.125331f},
                                {0.5f, 0.496058f, 0.868290f},
                                {0.0f, 0.0f, 1.0f},
                                {-0.5f, -0.496058f, 0.868290f},
                                {-1.0f, -0.992115f, 0.125331f}};
  const auto& p = ribbon_profile();
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(p[k].u, want[k].u);
    EXPECT_NEAR(p[k].nx, want[k].nx, 1e-6f) << k;
    EXPECT_NEAR(p[k].nz, want[k].nz, 1e-6f) << k;
  }
}

TEST(SrgbTransfer, FollowsIec61966) {
  // (encoded, linear): the linear segment below 0.04045, the 2.4 power above.
  const std::pair<float, float> cases[] = {{0.0f, 0.0f},          {0.04045f, 0.0031308f}, {0.02f, 0.02f / 12.92f},
                                           {0.5f, 0.2140411f},     {0.8f, 0.6038273f},     {1.0f, 1.0f}};
  for (auto [enc, lin] : cases) {
    // The way back gets a wider tolerance, because near black the curve multiplies any error in
    // the linear value by 12.92.
    EXPECT_NEAR(engine::srgb_to_linear(enc), lin, 2e-6f) << enc;
    EXPECT_NEAR(engine::linear_to_srgb(lin), enc, 2e-5f) << lin;
  }
  // Toolkit colours: sRGB bytes, rounded and clamped, alpha 0 transparent.
  EXPECT_EQ(gui_color({0.2158605f, 0.0f, 1.5f, 1.0f}), 0xFFFF0080u);  // 128/255 encoded
  // A fully transparent colour becomes the word 0, with no white left in its colour bytes.
  EXPECT_EQ(gui_color({1.0f, 1.0f, 1.0f, 0.0f}), 0u);
  // NaN red becomes 0. The word holds alpha, blue, green, red from the top byte down, so alpha 0.5
  // gives 0x80 and green 0xFF.
  EXPECT_EQ(gui_color({std::nanf(""), 1.0f, 0.0f, 0.5f}), 0x8000FF00u);
}

// Centre-lane vertices of each piece (screen y is down: builder origin 0,
// scale 1).
std::vector<float> centre_xs(const RibbonMesh& m) {
  std::vector<float> xs;
  // Each row across the ribbon has five vertices, so the centre lane sits at 2, 7, 12 and so on.
  for (std::size_t v = 2; v < m.vertices.size(); v += 5) xs.push_back(m.vertices[v].x);
  return xs;
}

TEST(PaintStitchThread, StationsAndWidthsAlongTheStitch) {
  struct Case {
    float mm;
    float u;  // fraction of the taper
  };
  // The wanted fraction is 0.35 mm over the stitch length, capped at one third: 0.35 / 3.5 = 0.1
  // and 0.35 / 10 = 0.035, but 0.35 / 1 is cut to 1/3.
  const Case cases[] = {{1.0f, 1.0f / 3.0f}, {3.5f, 0.1f}, {0.5f, 1.0f / 3.0f}, {10.0f, 0.035f}};
  for (const auto& c : cases) {
    RibbonMeshBuilder b;
    const float len = c.mm * kPx;
    paint_stitch_thread(b, 0, 0, len, 0, kGrey, kGrey, 4.0f, flat(), hdri::EnvironmentLighting{});
    // Three pieces (taper, middle, taper) of two rows with five vertices make 30. Each piece has
    // four quads of six indices, 72 in all.
    ASSERT_EQ(b.mesh.vertices.size(), 30u);
    ASSERT_EQ(b.mesh.indices.size(), 72u);
    const auto xs = centre_xs(b.mesh);
    // u and 1 - u appear twice because neighbouring pieces do not share vertices; each brings its
    // own row at the joint.
    const float want[6] = {0, c.u, c.u, 1 - c.u, 1 - c.u, 1};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(xs[i] / len, want[i], 1e-5f) << c.mm << " mm, vertex row " << i;
    // Edges: 0.55 x width / 2 at the ends, width / 2 in the middle; left
    // edge (+y in design) first, which is up on screen.
    EXPECT_NEAR(b.mesh.vertices[0].y, -0.55f * 2.0f, 1e-5f);
    EXPECT_NEAR(b.mesh.vertices[4].y, 0.55f * 2.0f, 1e-5f);
    // Vertex 5 starts the second row, where the taper is over and the half width is the full 4 / 2
    // = 2.
    EXPECT_NEAR(b.mesh.vertices[5].y, -2.0f, 1e-5f);
    EXPECT_NEAR(b.mesh.vertices[29].y, 0.55f * 2.0f, 1e-5f);
  }
}

TEST(PaintStitchThread, TooShortStitchesAddNothing) {
  for (float len : {0.00005f, 0.002f}) {
    RibbonMeshBuilder b;
    paint_stitch_thread(b, 0, 0, len, 0, kGrey, kGrey, 4.0f, objects::LightingSettings{}, hdri::EnvironmentLighting{});
    EXPECT_TRUE(b.mesh.vertices.empty()) << len;
    // Indices are checked as well, since any left without vertices would point outside the mesh.
    EXPECT_TRUE(b.mesh.indices.empty()) << len;
  }
}

TEST(PaintStitchThread, MapsToTheScreenWithOriginAndScale) {
  RibbonMeshBuilder b;
  b.origin_x = 100;
  b.origin_y = 50;
  b.scale = 2;
  paint_stitch_thread(b, 10, 20, 10, 40, kGrey, kGrey, 2.0f, flat(), hdri::EnvironmentLighting{});
  ASSERT_EQ(b.mesh.vertices.size(), 30u);
  // Vertex 2 is the centre of the start row: x = 100 + 10 x 2 = 120. The y axis is flipped, so y =
  // 50 - 20 x 2 = 10.
  EXPECT_FLOAT_EQ(b.mesh.vertices[2].x, 120.0f);
  EXPECT_FLOAT_EQ(b.mesh.vertices[2].y, 10.0f);
  // Going up (+y), the left edge is at -x.
  EXPECT_LT(b.mesh.vertices[0].x, b.mesh.vertices[4].x);
}

TEST(ShadeStitch, FlatModeDirectionFactorTable) {
  // Linear white and half let the direction factor be read straight from the lanes, with no sRGB
  // decoding in between.
  const engine::Color white = engine::Color::linear_rgba(1, 1, 1, 1);
  const engine::Color half = engine::Color::linear_rgba(0.5f, 0.5f, 0.5f, 1);
  struct Case {
    float dx, dy, f;
  };
  // The factors fit 0.94 + 0.06 x sin(2 x angle): 45 degrees gives 1.0, -45 gives 0.88 and both
  // axes 0.94. Reversing a stitch leaves its factor alone, as (1, 1) and (-1, -1) show.
  const Case cases[] = {{1, 0, 0.94f}, {1, 1, 1.0f}, {1, -1, 0.88f}, {0, -1, 0.94f}, {-1, -1, 1.0f}};
  for (const auto& c : cases) {
    const auto s = shade_stitch(0, 0, 10 * c.dx, 10 * c.dy, half, white, flat(), hdri::EnvironmentLighting{});
    ASSERT_TRUE(s);
    for (int k = 0; k < 5; ++k) {
      // Set 1 is the middle of the stitch and takes the second colour; sets 0 and 2 are its ends
      // and take the first.
      EXPECT_NEAR(s->sets[1].lanes[k][0], c.f, 1e-5f) << c.dx << "," << c.dy;
      EXPECT_NEAR(s->sets[0].lanes[k][0], 0.5f * c.f, 1e-5f);
      EXPECT_EQ(s->sets[0].lanes[k], s->sets[2].lanes[k]);
      EXPECT_EQ(s->sets[1].lanes[k], s->sets[1].lanes[2]);  // all lanes equal
    }
  }
}

TEST(ShadeStitch, PointLightAboveTheMiddleBrightensTheCentreLaneEvenly) {
  objects::LightingSettings l;
  l.lighting_enabled = true;
  l.lighting_position_x = 5.0f;
  l.lighting_position_y = 0.0f;
  // Stitch from (0, 0) to (10, 0) mm: the light is straight above its middle.
  const auto s = shade_stitch(0, 0, 10 * kPx, 0, kGrey, kGrey, l, hdri::EnvironmentLighting{});
  ASSERT_TRUE(s);
  const auto& mid = s->sets[1].lanes;
  EXPECT_GT(mid[2][0], mid[1][0]);
  EXPECT_GT(mid[1][0], mid[0][0]);
  // Lanes 1 and 3 mirror each other about the centre, so a light right above the stitch line must
  // treat them alike.
  EXPECT_NEAR(mid[1][0], mid[3][0], 1e-6f);
  EXPECT_EQ(s->sets[0], s->sets[2]);  // no lengthwise gradient
}

TEST(ShadeStitch, PointLightBrightensTheEndTowardTheLight) {
  objects::LightingSettings l;
  l.lighting_enabled = true;
  // The light is 100 mm from the start and 90 mm from the end, measured along the stitch, so set 2
  // has to come out brighter than set 0.
  l.lighting_position_x = 100.0f;
  l.lighting_position_y = 0.0f;
  l.lighting_height = 20.0f;
  const auto s = shade_stitch(0, 0, 10 * kPx, 0, kGrey, kGrey, l, hdri::EnvironmentLighting{});
  ASSERT_TRUE(s);
  EXPECT_GT(s->sets[2].lanes[2][0], s->sets[0].lanes[2][0]);
}

TEST(ShadeStitch, JitterDependsOnlyOnEndPointsInHundredths) {
  objects::LightingSettings l;
  const auto a = shade_stitch(1.0f, 2.0f, 30.0f, 4.0f, kGrey, kGrey, l, hdri::EnvironmentLighting{});
  // 1.001 and 4.004 fall into the same hundredths as 1.0 and 4.0 (100 and 400), so the hash cannot
  // tell the stitches apart.
  const auto b = shade_stitch(1.001f, 2.0f, 30.0f, 4.004f, kGrey, kGrey, l, hdri::EnvironmentLighting{});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->hash, b->hash);
  // Compared with a repeat of the same call, not with b: b's end points differ slightly, and only
  // its hash has to agree.
  EXPECT_EQ(a->sets, shade_stitch(1.0f, 2.0f, 30.0f, 4.0f, kGrey, kGrey, l, hdri::EnvironmentLighting{})->sets);
  // Within +-3 % over many stitches, and not constant.
  float lo = 2, hi = 0;
  // lo and hi start outside the allowed band, so the first factor replaces both.
  for (int i = 0; i < 500; ++i) {
    const float j = jitter_factor(stitch_hash(float(i), 0, float(i) + 5, 3));
    lo = std::min(lo, j);
    hi = std::max(hi, j);
  }
  EXPECT_GE(lo, 0.97f);
  EXPECT_LE(hi, 1.03f);
  // The band is 0.06 wide, so the samples must fill most of it.
  EXPECT_GT(hi - lo, 0.05f);
  // The hash itself, worked by hand for the zero stitch: four rounds of 0.
  EXPECT_EQ(stitch_hash(0, 0, 0, 0), 0u);
}

TEST(ShadeStitch, EnvironmentModeNeedsALoadedMap) {
  objects::LightingSettings l;
  l.lighting_enabled = true;
  l.lighting_env_mode = true;
  hdri::EnvironmentLighting none;
  // The environment flag alone is not enough: without a map the mode falls back to the point
  // light, and the shading below must equal that of plain point-light settings.
  EXPECT_EQ(lighting_mode(l, none), LightingMode::PointLight);
  objects::LightingSettings point = l;
  point.lighting_env_mode = false;
  EXPECT_EQ(shade_stitch(0, 0, 20, 5, kGrey, kGrey, l, none)->sets, shade_stitch(0, 0, 20, 5, kGrey, kGrey, point, none)->sets);

  engine::HdrImage img;
  img.width = 128;
  img.height = 64;
  // Every pixel is 1.0 in all three channels, so light arrives equally from all directions and the
  // wanted values can be worked out by hand.
  img.rgb.assign(128 * 64 * 3, 1.0f);
  hdri::EnvironmentLighting env;
  env.map = hdri::build_environment_map(img);
  EXPECT_EQ(lighting_mode(l, env), LightingMode::Environment);
  // Uniform light: diffuse 1 x (0.55 + 0.45 nz), specular t/(1+t) x sp x lobe.
  l.lighting_env_specular = 0.0f;
  const auto s = shade_stitch(0, 0, 20, 0, kGrey, kGrey, l, env);
  const float grey = kGrey.linear()[0] * jitter_factor(s->hash);
  EXPECT_NEAR(s->sets[1].lanes[2][0], grey, 1e-3f);
  // The centre lane has nz = 1 and keeps the whole grey, while the edge keeps 0.55 + 0.45 x
  // 0.125331 = 0.6064 of it.
  EXPECT_NEAR(s->sets[1].lanes[0][0], grey * (0.55f + 0.45f * 0.125331f), 1e-3f);
  // Rotation turns only reflections: without specular nothing changes.
  auto turned = l;
  turned.lighting_env_rotation = 2.0f;
  EXPECT_EQ(shade_stitch(0, 0, 20, 0, kGrey, kGrey, turned, env)->sets, s->sets);
  l.lighting_env_specular = 1.0f;
  EXPECT_GT(shade_stitch(0, 0, 20, 0, kGrey, kGrey, l, env)->sets[1].lanes[0][0], s->sets[1].lanes[0][0]);
}

TEST(QuadVertexShading, ClampsAndTurnsNaNToZero) {
  // Two weights per lane: w[2k] multiplies the thread colour and w[2k + 1] adds a highlight.
  std::array<float, 10> w{};
  w[0] = 2.0f;                // lane 0 saturates
  w[2] = 0.5f;                // lane 1 half
  w[5] = std::nanf("");       // lane 2 NaN highlight
  w[6] = -1.0f;               // lane 3 negative
  const auto c = quad_vertex_shading(w, {1, 0.5f, 0.2f}, {1, 1, 1}, 0.7f);
  // 2 x (1, 0.5, 0.2) = (2, 1, 0.4), and red is clamped to 1. Alpha is passed through without
  // being weighted.
  EXPECT_EQ(c.lanes[0], (LinearRgba{1, 1, 0.4f, 0.7f}));
  EXPECT_EQ(c.lanes[1], (LinearRgba{0.5f, 0.25f, 0.1f, 0.7f}));
  // One NaN weight turns the lane's three colour channels to 0 but leaves alpha alone.
  EXPECT_EQ(c.lanes[2], (LinearRgba{0, 0, 0, 0.7f}));
  EXPECT_EQ(c.lanes[3], (LinearRgba{0, 0, 0, 0.7f}));
  std::array<std::array<float, 6>, 5> p{};
  // Six numbers per lane: a factor for each channel, then an offset for each. Red is 0.8 x 1 + 0.5
  // = 1.3, clamped to 1.
  p[0] = {1, 1, 1, 0.5f, 0, 0};
  const auto a = quad_vertex_shading_affine(p, {0.8f, 0.5f, 0.0f}, 1.0f);
  EXPECT_EQ(a.lanes[0], (LinearRgba{1, 0.5f, 0, 1}));
}

TEST(AddMeshIfAny, EmptyMeshAddsNothingAndAMeshLandsWhole) {
  ImGui::CreateContext();
  auto& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(200, 200);
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  // Called for its side effect: it builds the font atlas that NewFrame needs when no renderer is
  // attached. The pixels are not used.
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // Counts are taken as differences, so anything already in the draw list does not matter.
  const int before = dl->VtxBuffer.Size;
  add_mesh_if_any(RibbonMesh{}, dl);
  EXPECT_EQ(dl->VtxBuffer.Size, before);
  RibbonMeshBuilder b;
  for (int i = 0; i < 3000; ++i)  // 90,000 vertices: more than 16-bit indices reach
    paint_stitch_thread(b, float(i), 0, float(i), 20, kGrey, kGrey, 2.0f, flat(), hdri::EnvironmentLighting{});
  const int idx_before = dl->IdxBuffer.Size;
  add_mesh_if_any(std::move(b.mesh), dl);
  EXPECT_EQ(dl->VtxBuffer.Size - before, 90000);
  EXPECT_EQ(dl->IdxBuffer.Size - idx_before, 3000 * 72);
  ImGui::EndFrame();
  ImGui::DestroyContext();
}

// A mesh shaded once in canvas pixels and placed at an origin and scale
// lands on the very vertices painting it there gives, and stays whole for
// the next frame.
TEST(AddMeshPlaced, PlacingACanvasMeshMatchesPaintingItInPlace) {
  ImGui::CreateContext();
  auto& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(400, 400);
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  struct Case {
    float origin_x, origin_y, scale;
  };
  const Case cases[] = {{0.0f, 0.0f, 1.0f}, {100.0f, 50.0f, 2.0f}, {-37.5f, 210.25f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // canvas keeps the default origin 0 and scale 1; placed gets the transform while painting.
    // Both receive the same stitches in the same order, so vertices can be compared by index.
    RibbonMeshBuilder canvas, placed;
    placed.origin_x = c.origin_x;
    placed.origin_y = c.origin_y;
    placed.scale = c.scale;
    for (RibbonMeshBuilder* b : {&canvas, &placed}) {
      paint_stitch_thread(*b, 10, 20, 13, 41, kGrey, kGrey, 2.0f, flat(), hdri::EnvironmentLighting{});
      paint_stitch_thread(*b, -4, 7, 30, -2, kGrey, kGrey, 1.5f, flat(), hdri::EnvironmentLighting{});
    }
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const int before = dl->VtxBuffer.Size;
    add_mesh_placed(canvas.mesh, c.origin_x, c.origin_y, c.scale, dl);
    // ASSERT, because the loop below indexes the draw list by the size of the placed mesh.
    ASSERT_EQ(std::size_t(dl->VtxBuffer.Size - before), placed.mesh.vertices.size());
    for (std::size_t i = 0; i < placed.mesh.vertices.size(); ++i) {
      const ImDrawVert& v = dl->VtxBuffer[before + int(i)];
      // Exact equality: placing must round just as painting does. In the second case the point
      // (10, 20) is (10, -20) on the canvas and lands at 100 + 10 x 2 = 120, 50 - 20 x 2 = 10.
      EXPECT_EQ(v.pos.x, placed.mesh.vertices[i].x);
      EXPECT_EQ(v.pos.y, placed.mesh.vertices[i].y);
      EXPECT_EQ(v.col, placed.mesh.vertices[i].color);
    }
    // The canvas mesh is still whole after the call, unlike one moved into add_mesh_if_any.
    EXPECT_EQ(canvas.mesh.vertices.size(), placed.mesh.vertices.size());
    // The frame has to be closed before the next case opens its own.
    ImGui::EndFrame();
  }
  ImGui::DestroyContext();
}

}  // namespace
