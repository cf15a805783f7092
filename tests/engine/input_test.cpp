/*
 * Exercises input state at two levels: the ButtonInput container by itself, and the InputPlugin
 * that fills such containers from messages. ButtonInput keeps what is held apart from the marks
 * for what was just pressed or released; clear() drops the marks and keeps the held buttons. The
 * InputFrames tests write messages into the world, call update(), and read the resources the
 * plugin maintains, so one update stands for one frame. The remaining tests cover key equality and
 * telling a pen from a finger.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"

namespace {

using engine::ButtonInput;
using engine::ButtonState;
using engine::KeyCode;
using engine::LogicalKey;
using engine::MouseButton;

TEST(ButtonInput, PressReleaseAndJustMarks) {
  ButtonInput<MouseButton> b;
  b.press(MouseButton::Left);
  b.press(MouseButton::Left);  // a repeat adds nothing
  EXPECT_TRUE(b.pressed(MouseButton::Left));
  EXPECT_TRUE(b.just_pressed(MouseButton::Left));
  EXPECT_EQ(b.get_just_pressed().size(), 1u);
  // Stands for the start of a new frame: the button stays held but no longer counts as newly
  // pressed.
  b.clear();
  EXPECT_TRUE(b.pressed(MouseButton::Left));
  EXPECT_FALSE(b.just_pressed(MouseButton::Left));
  b.release(MouseButton::Left);
  EXPECT_FALSE(b.pressed(MouseButton::Left));
  EXPECT_TRUE(b.just_released(MouseButton::Left));
  b.release(MouseButton::Right);  // not held: nothing happens
  EXPECT_FALSE(b.just_released(MouseButton::Right));
  // Press and release in one frame: both marks.
  b.clear();
  b.press(MouseButton::Middle);
  // The release must not erase the press mark, or a click that falls within one frame would go
  // unseen.
  b.release(MouseButton::Middle);
  EXPECT_TRUE(b.just_pressed(MouseButton::Middle));
  EXPECT_TRUE(b.just_released(MouseButton::Middle));
  EXPECT_FALSE(b.pressed(MouseButton::Middle));
}

TEST(ButtonInput, IsACopyableValue) {
  ButtonInput<MouseButton> a;
  a.press(MouseButton::Left);
  ButtonInput<MouseButton> copy = a;
  copy.press(engine::mouse_button_other(2));
  // Changing the copy leaves the original alone, so the two share no storage.
  EXPECT_FALSE(a.pressed(engine::mouse_button_other(2)));
  EXPECT_TRUE(copy.pressed(MouseButton::Left));
  EXPECT_NE(a, copy);
  // A numbered button is distinct from the named ones, even with number 0.
  EXPECT_NE(engine::mouse_button_other(0), MouseButton::Left);
}

TEST(ButtonInput, ReleaseAllResetAllAndConsume) {
  ButtonInput<KeyCode> k;
  k.press(KeyCode::ControlLeft);
  k.press(KeyCode::KeyZ);
  k.press(KeyCode::Escape);
  // The list keeps the order in which the keys were pressed.
  EXPECT_EQ(k.get_just_pressed(), (std::vector<KeyCode>{KeyCode::ControlLeft, KeyCode::KeyZ, KeyCode::Escape}));
  // Consuming takes the mark once and leaves the key held.
  EXPECT_TRUE(k.clear_just_pressed(KeyCode::Escape));
  EXPECT_FALSE(k.clear_just_pressed(KeyCode::Escape));
  EXPECT_FALSE(k.just_pressed(KeyCode::Escape));
  EXPECT_TRUE(k.pressed(KeyCode::Escape));
  // One held key from the list is enough, here ControlLeft.
  EXPECT_TRUE(k.any_pressed({KeyCode::ShiftLeft, KeyCode::ControlLeft}));
  // Escape is still held but its mark was consumed above, and ShiftLeft was not pressed at all.
  EXPECT_FALSE(k.any_just_pressed({KeyCode::Escape, KeyCode::ShiftLeft}));

  k.clear();
  // Marks each key still held as released. That makes three, Escape included, since consuming its
  // press mark did not let it go.
  k.release_all();
  EXPECT_TRUE(k.get_pressed().empty());
  EXPECT_EQ(k.get_just_released().size(), 3u);
  EXPECT_TRUE(k.just_released(KeyCode::KeyZ));

  k.press(KeyCode::KeyA);
  k.reset_all();
  EXPECT_FALSE(k.pressed(KeyCode::KeyA));
  EXPECT_FALSE(k.just_pressed(KeyCode::KeyA));
  EXPECT_FALSE(k.just_released(KeyCode::KeyA)) << "reset forgets without releasing";
}

// Builds a keyboard message from the fields these tests use; the others keep their defaults.
engine::KeyboardInput key(KeyCode code, LogicalKey logical, ButtonState state, bool repeat = false) {
  engine::KeyboardInput k;
  k.key_code = code;
  k.logical_key = std::move(logical);
  k.state = state;
  k.repeat = repeat;
  return k;
}

// Each test gets a fresh App with the input plugin already added. The accessors look the resource
// up on every call, so they show the state after the latest update().
class InputFrames : public ::testing::Test {
 protected:
  InputFrames() { app.add_plugin<engine::InputPlugin>(); }
  const ButtonInput<KeyCode>& keys() { return app.world().res<ButtonInput<KeyCode>>(); }
  const ButtonInput<LogicalKey>& logical() { return app.world().res<ButtonInput<LogicalKey>>(); }
  const ButtonInput<MouseButton>& mouse() { return app.world().res<ButtonInput<MouseButton>>(); }
  engine::App app;
};

TEST_F(InputFrames, KeyboardMessagesBecomeStateForOneFrame) {
  app.world().write_message(key(KeyCode::KeyZ, LogicalKey::character("z"), ButtonState::Pressed));
  app.update();
  EXPECT_TRUE(keys().just_pressed(KeyCode::KeyZ));
  EXPECT_TRUE(logical().just_pressed(LogicalKey::character("z")));
  // The last argument marks this as an auto-repeat: the key stays held, but neither the physical
  // nor the logical key gets a new press mark.
  app.world().write_message(key(KeyCode::KeyZ, LogicalKey::character("z"), ButtonState::Pressed, true));
  app.update();
  EXPECT_TRUE(keys().pressed(KeyCode::KeyZ));
  EXPECT_FALSE(keys().just_pressed(KeyCode::KeyZ)) << "a repeat is not a new press";
  EXPECT_FALSE(logical().just_pressed(LogicalKey::character("z")));
  app.world().write_message(key(KeyCode::KeyZ, LogicalKey::character("z"), ButtonState::Released));
  app.update();
  EXPECT_TRUE(keys().just_released(KeyCode::KeyZ));
  EXPECT_FALSE(keys().pressed(KeyCode::KeyZ));
  // An update without messages is enough to drop the release mark.
  app.update();
  EXPECT_FALSE(keys().just_released(KeyCode::KeyZ));
}

TEST_F(InputFrames, LogicalKeyIsReleasedAsItWasPressed) {
  // Shift+1 goes down as "!" and comes up as "1" after Shift was released.
  app.world().write_message(key(KeyCode::Digit1, LogicalKey::character("!"), ButtonState::Pressed));
  app.update();
  app.world().write_message(key(KeyCode::Digit1, LogicalKey::character("1"), ButtonState::Released));
  app.update();
  // The release names "1", but the key that goes up is the "!" recorded when Digit1 went down.
  // Matching on the released character would leave "!" held.
  EXPECT_TRUE(logical().get_pressed().empty());
  EXPECT_TRUE(logical().just_released(LogicalKey::character("!")));
}

TEST_F(InputFrames, FocusLossReleasesEveryKey) {
  app.world().write_message(key(KeyCode::ControlLeft, LogicalKey::of(engine::NamedKey::Control), ButtonState::Pressed));
  app.update();
  // No Released message is sent for Control; the focus loss alone has to release it, in the
  // physical and the logical state, with release marks.
  app.world().write_message(engine::KeyboardFocusLost{});
  app.update();
  EXPECT_FALSE(keys().pressed(KeyCode::ControlLeft));
  EXPECT_TRUE(keys().just_released(KeyCode::ControlLeft));
  EXPECT_TRUE(logical().just_released(LogicalKey::of(engine::NamedKey::Control)));
}

TEST_F(InputFrames, MouseButtons) {
  app.world().write_message(engine::MouseButtonInput{MouseButton::Right, ButtonState::Pressed, {}});
  app.update();
  EXPECT_TRUE(mouse().just_pressed(MouseButton::Right));
  // Nothing arrives in this frame, so the button remains held and just its press mark disappears.
  app.update();
  EXPECT_TRUE(mouse().pressed(MouseButton::Right));
  EXPECT_FALSE(mouse().just_pressed(MouseButton::Right));
  app.world().write_message(engine::MouseButtonInput{MouseButton::Right, ButtonState::Released, {}});
  app.update();
  EXPECT_TRUE(mouse().just_released(MouseButton::Right));
}

TEST_F(InputFrames, CursorPositionFollowsMovesAndLeaving) {
  // Returns a copy of the current optional position, read anew on each call; it is empty while no
  // position is known.
  auto pos = [&] { return app.world().res<engine::CursorPosition>().position; };
  app.update();
  EXPECT_FALSE(pos());
  app.world().write_message(engine::CursorMoved{{}, engine::Vec2{10, 20}, std::nullopt});
  app.world().write_message(engine::CursorMoved{{}, engine::Vec2{30, 40}, std::nullopt});
  app.update();
  EXPECT_EQ(pos(), (engine::Vec2{30, 40})) << "the frame's last move";
  app.update();
  EXPECT_EQ(pos(), (engine::Vec2{30, 40})) << "kept while the cursor rests";
  // A move and a leave within one frame: the leave was written last and wins, so the position
  // becomes empty rather than (1, 1).
  app.world().write_message(engine::CursorMoved{{}, engine::Vec2{1, 1}, std::nullopt});
  app.world().write_message(engine::CursorLeft{});
  app.update();
  EXPECT_FALSE(pos()) << "moving out of the window ends with leaving it";
  app.world().write_message(engine::CursorMoved{{}, engine::Vec2{5, 6}, std::nullopt});
  app.update();
  // After a leave, the next move alone is enough to make the position known again.
  EXPECT_EQ(pos(), (engine::Vec2{5, 6}));
}

TEST_F(InputFrames, SystemsAfterTheInputSetSeeThisFramesInput) {
  struct Seen {
    bool z = false;
  };
  app.init_resource<Seen>();
  // Added before the plugin's systems would come in insertion order? No:
  // the plugin was added first, but this system orders itself explicitly.
  app.add_systems(engine::Schedule::PreUpdate,
                  engine::system("pointer", [](engine::Ctx& c) {
                    // The press mark lasts a single frame, so a system that ran before the input
                    // set would miss this press; the explicit ordering prevents that.
                    c.res_mut<Seen>()->z = c.res<ButtonInput<KeyCode>>().just_pressed(KeyCode::KeyZ);
                  }).after(engine::InputSystems::Update));
  app.world().write_message(key(KeyCode::KeyZ, LogicalKey::character("z"), ButtonState::Pressed));
  app.update();
  EXPECT_TRUE(app.world().res<Seen>().z);
}

// Equality takes in the sort of key as well as its text: a dead "z" differs from the character
// "z", and case matters.
TEST(LogicalKey, Equality) {
  EXPECT_EQ(LogicalKey::character("z"), LogicalKey::character("z"));
  EXPECT_NE(LogicalKey::character("z"), LogicalKey::character("Z"));
  EXPECT_NE(LogicalKey::character("z"), LogicalKey::dead("z"));
  EXPECT_EQ(LogicalKey::of(engine::NamedKey::Escape), LogicalKey::of(engine::NamedKey::Escape));
  EXPECT_NE(LogicalKey::of(engine::NamedKey::Escape), LogicalKey::of(engine::NamedKey::Enter));
  EXPECT_TRUE(LogicalKey::character("y").is_character("y"));
  EXPECT_TRUE(LogicalKey::of(engine::NamedKey::Tab).is(engine::NamedKey::Tab));
}

TEST(Touch, PenOrFinger) {
  using engine::ForceTouch;
  // Having a force is not enough, nor does its amount decide: a normalized force means a pen even
  // at 0.0, while a calibrated one does so only when its last field is set, as with 0.7. A touch
  // without force is a finger.
  struct Case {
    std::optional<ForceTouch> force;
    bool pen;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {ForceTouch{ForceTouch::Kind::Normalized, 0.4, 1, std::nullopt}, true},
      {ForceTouch{ForceTouch::Kind::Normalized, 0.0, 1, std::nullopt}, true},
      {ForceTouch{ForceTouch::Kind::Calibrated, 2.0, 6.0, std::nullopt}, false},
      {ForceTouch{ForceTouch::Kind::Calibrated, 2.0, 6.0, 0.7}, true},
  };
  for (const auto& c : cases) {
    engine::TouchInput t;
    t.force = c.force;
    EXPECT_EQ(engine::is_pen(t), c.pen);
  }
}

}  // namespace
