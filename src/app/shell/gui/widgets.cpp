/*
 * Draws the shared widgets over Dear ImGui, from buttons, sliders and drag fields to framed
 * groups, modals and docked panels, with sizes taken from metrics(). What must last between frames
 * sits in memory() under hashed names: the modal stack, dialog body heights, panel widths and
 * recorded item rectangles. Much of the code reads the toolkit's last item, so the order of
 * drawing inside a widget matters. begin_modal() leaves style variables pushed that end_modal()
 * pops, so the two must pair, while the panel end calls find out for themselves whether a window
 * was begun.
 */
#include "app/shell/gui/widgets.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/elide.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

namespace {

ImU32 rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }

// The theme's outline of the last item by its state: 1 point grey while
// hovered, black while held, none at rest.
void outline_last_item() {
  if (!ImGui::IsItemActive() && !ImGui::IsItemHovered()) return;
  // Active is tested first, since a held item is usually hovered as well and would otherwise turn
  // grey.
  const ImU32 col = ImGui::IsItemActive() ? rgb(0, 0, 0) : rgb(105, 105, 105);
  ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), col,
                                      ImGui::GetStyle().FrameRounding, 0, 1.0f);
}

}  // namespace

bool button(const char* label, ImVec2 size) {
  const Style& st = metrics();
  const ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
  // A size of zero or less on an axis means fit the text. A 30 x 13 label with margins of 4 and 1
  // wants 38 x 15, which the minimum then raises to 40 x 18.
  ImVec2 want(size.x > 0 ? size.x : text.x + 2 * st.button_margin.x,
              size.y > 0 ? size.y : text.y + 2 * st.button_margin.y);
  want.x = std::max(want.x, st.min_interactive.x);
  want.y = std::max(want.y, st.min_interactive.y);
  // The outer size is already settled, so this padding only decides how much room the label gets
  // before it is clipped.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, st.button_margin);
  const bool clicked = ImGui::Button(label, want);
  ImGui::PopStyleVar();
  outline_last_item();
  return clicked;
}

bool checkbox(const char* label, bool* v) {
  const Style& st = metrics();
  // The toolkit makes the box as high as the font plus twice this padding: an icon of 14 with a 13
  // point font gives 0.5. With a font larger than the icon the padding is 0 and the box is as high
  // as the text.
  const float pad = std::max(0.0f, (st.checkbox_icon - ImGui::GetFontSize()) / 2.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(st.checkbox_gap, ImGui::GetStyle().ItemInnerSpacing.y));
  const bool changed = ImGui::Checkbox(label, v);
  ImGui::PopStyleVar(2);
  return changed;
}

namespace {

// A slider with its value written beside the grab: `slide` draws the bare
// slider under a hidden id, `shown` formats a value. The slider gets the
// width left after the widest value the range can show, so it does not
// change length as the value changes.
template <class T, class Slide, class Shown>
bool slider_with_value(const char* id, T* v, T min, T max, float width, Shown shown, Slide slide) {
  const std::string_view whole(id);
  // "Speed##cam" splits into the label "Speed" and the hidden id "##cam". Without "##" the whole
  // string serves as both, giving "Speed" and "##Speed".
  const std::size_t hashes = whole.find("##");
  const std::string label(whole.substr(0, hashes));
  const std::string hidden = "##" + std::string(hashes == std::string_view::npos ? whole : whole.substr(hashes + 2));
  float text_w = 0.0f;
  // The current value is measured too, because it may lie outside the range and be wider than both
  // ends.
  for (T x : {min, max, *v}) text_w = std::max(text_w, ImGui::CalcTextSize(shown(x).c_str()).x);
  const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
  const float total = width > 0.0f ? width : ImGui::CalcItemWidth();
  // With 200 points in all, a 40 point text and a gap of 4, the slider gets 156. The floor of
  // twice the minimum height keeps it usable, even if the row then exceeds the requested width.
  ImGui::SetNextItemWidth(std::max(total - text_w - gap, 2.0f * metrics().min_interactive.y));
  const bool changed = slide(hidden.c_str());
  outline_last_item();
  // The slider stays the last item for the caller (hover texts, recorded
  // rectangles), not the value text drawn after it.
  const ImGuiLastItemData slider_item = ImGui::GetCurrentContext()->LastItemData;
  const ImVec2 item_min = ImGui::GetItemRectMin(), item_max = ImGui::GetItemRectMax();
  ImGui::SameLine(0.0f, gap);
  const float y = ImGui::GetCursorPosY();
  // Centers the value on the slider's height: a 13 point line beside an 18 point slider moves down
  // by 2.5.
  ImGui::SetCursorPosY(y + std::max(0.0f, (item_max.y - item_min.y - ImGui::GetTextLineHeight()) / 2));
  ImGui::TextUnformatted(shown(*v).c_str());
  if (!label.empty()) {
    // Adds what the present value lacks to the widest one, so the label keeps its place: with a 40
    // point maximum and a 25 point value, 15 extra points.
    ImGui::SameLine(0.0f, gap + std::max(0.0f, text_w - ImGui::CalcTextSize(shown(*v).c_str()).x));
    ImGui::TextUnformatted(label.c_str());
  }
  ImGui::GetCurrentContext()->LastItemData = slider_item;
  return changed;
}

}  // namespace

bool slider_float(const char* id, float* v, float min, float max, const char* format, float width,
                  ImGuiSliderFlags flags) {
  // The format must take one double. Text beyond 63 characters is cut, since the buffer also holds
  // the terminator.
  auto shown = [&](float x) {
    char buf[64];
    ImFormatString(buf, sizeof buf, format, double(x));
    return std::string(buf);
  };
  return slider_with_value(id, v, min, max, width, shown, [&](const char* hidden) {
    // The empty format keeps the toolkit from writing the value inside the slider as well.
    return ImGui::SliderFloat(hidden, v, min, max, "", flags);
  });
}

bool slider_u64(const char* id, std::uint64_t* v, std::uint64_t min, std::uint64_t max, const char* format,
                float width, ImGuiSliderFlags flags) {
  // The format must take an unsigned long long, as "%llu" does.
  auto shown = [&](std::uint64_t x) {
    char buf[96];
    ImFormatString(buf, sizeof buf, format, static_cast<unsigned long long>(x));
    return std::string(buf);
  };
  return slider_with_value(id, v, min, max, width, shown, [&](const char* hidden) {
    return ImGui::SliderScalar(hidden, ImGuiDataType_U64, v, &min, &max, "", flags);
  });
}

bool begin_combo(const char* id, const char* preview, ImGuiComboFlags flags) {
  // The open list is at least as wide as the field and at most combo_height high. CalcItemWidth()
  // reads a width set for the next item without using it up, so the field itself still gets it.
  ImGui::SetNextWindowSizeConstraints(ImVec2(ImGui::CalcItemWidth(), 0.0f), ImVec2(FLT_MAX, metrics().combo_height));
  return ImGui::BeginCombo(id, preview, flags);
}

void text(TextStyle style, std::string_view s) {
  ImFont* f = font(style);
  // Without a font for the style the text uses the current one; the pop below hangs on the same
  // pointer, so the font stack stays balanced.
  if (f) ImGui::PushFont(f);
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  if (f) ImGui::PopFont();
}

void weak_text(TextStyle style, std::string_view s, bool italic_look) {
  (void)italic_look;  // the bundled fonts have no italic face: dimmed text stands for it
  ImFont* f = font(style);
  if (f) ImGui::PushFont(f);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // A wrap position of 0 wraps at the right edge of the window's content region.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  if (f) ImGui::PopFont();
}

bool link(const char* label) {
  ImGui::PushStyleColor(ImGuiCol_Text, theme::kLink);
  ImGui::TextUnformatted(label);
  ImGui::PopStyleColor();
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(lo.x, hi.y), ImVec2(hi.x, hi.y), theme::kLink, 1.0f);
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // Reports the press, not the release as button() does: plain text has no id that could stay
  // active while the mouse is held.
  return ImGui::IsItemClicked(ImGuiMouseButton_Left);
}

void selectable_text(const char* id, const std::string& text) {
  // A read-only field without a frame: the toolkit lets its text be
  // selected and copied whatever the label style says.
  std::string copy = text;
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  ImGui::SetNextItemWidth(ImGui::CalcTextSize(text.c_str()).x + 2.0f);
  // The toolkit wants a writable buffer, hence the copy, and its size counts the terminator that
  // std::string keeps after the text.
  ImGui::InputText(id, copy.data(), copy.size() + 1, ImGuiInputTextFlags_ReadOnly);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

int decimals_for_speed(double speed) {
  // Written as a negation so that NaN also ends here, before the logarithm.
  if (!(speed > 0)) return 0;
  // Enough decimals to show one step: 0.1 gives 1, 0.05 gives 2, 10 gives 0, and 0.0001 is capped
  // at 3. The small subtraction keeps a rounding error in the logarithm from adding a decimal to
  // an exact power of ten.
  return std::clamp(static_cast<int>(std::ceil(-std::log10(speed) - 1e-9)), 0, 3);
}

std::string drag_format(std::string_view suffix, int decimals) {
  // Negative decimals ask for the whole-number form, which drag_impl() relies on for its integer
  // case.
  std::string fmt = decimals < 0 ? "%d" : "%." + std::to_string(decimals) + "f";
  for (char c : suffix) {
    fmt += c;
    // The result is a printf format, so a percent sign in the suffix is doubled: "%" with one
    // decimal gives "%.1f%%".
    if (c == '%') fmt += '%';
  }
  return fmt;
}

namespace {

template <class T>
bool drag_impl(const char* id, T* v, double speed, T min, T max, std::string_view suffix, int decimals, float width) {
  bool changed = false;
  // A value that arrives out of range is corrected and reported as changed even without user
  // input. std::clamp requires min not to be above max.
  const T clamped = std::clamp(*v, min, max);
  if (clamped != *v) {
    *v = clamped;
    changed = true;
  }
  constexpr ImGuiDataType type = std::is_same_v<T, float> ? ImGuiDataType_Float : ImGuiDataType_U64;
  const std::string fmt = drag_format(suffix, std::is_same_v<T, float> ? (decimals < 0 ? decimals_for_speed(speed) : decimals) : -1);
  // For 64-bit values the leading "%d" is swapped for the matching length: "%d ms" becomes "%llu
  // ms".
  const std::string fmt_int = std::is_same_v<T, float> ? fmt : "%llu" + fmt.substr(2);
  if (width > 0) ImGui::SetNextItemWidth(width);
  // The prefix hides the id, so no label is drawn beside the field.
  std::string label = "##";
  label += id;
  changed |= ImGui::DragScalar(label.c_str(), type, v, static_cast<float>(speed), &min, &max,
                               std::is_same_v<T, float> ? fmt.c_str() : fmt_int.c_str(), ImGuiSliderFlags_AlwaysClamp);
  outline_last_item();
  // Typed values outside the range are stored as the nearest bound.
  const T after = std::clamp(*v, min, max);
  if (after != *v) {
    *v = after;
    changed = true;
  }
  return changed;
}

}  // namespace

bool drag_value(const char* id, float* v, double speed, float min, float max, std::string_view suffix, int decimals,
                float width) {
  return drag_impl(id, v, speed, min, max, suffix, decimals, width);
}

bool drag_value(const char* id, std::uint64_t* v, double speed, std::uint64_t min, std::uint64_t max,
                std::string_view suffix, float width) {
  return drag_impl(id, v, speed, min, max, suffix, -1, width);
}

// ----- frames -----

namespace {

struct OpenFrame {
  FrameStyle style;
  ImDrawListSplitter splitter;
  ImVec2 start;
};

std::vector<OpenFrame>& open_frames() {
  // Frames nest within one window while it is being drawn; the stack is
  // empty between frames.
  static std::vector<OpenFrame> frames;
  return frames;
}

}  // namespace

void begin_frame(const FrameStyle& style) {
  auto& frames = open_frames();
  frames.emplace_back();
  OpenFrame& f = frames.back();
  f.style = style;
  f.start = ImGui::GetCursorScreenPos();
  // The background's size is known only once the content is laid out. The content therefore goes
  // to channel 1, and end_frame() fills channel 0, which ends up beneath it.
  f.splitter.Split(ImGui::GetWindowDrawList(), 2);
  f.splitter.SetCurrentChannel(ImGui::GetWindowDrawList(), 1);
  ImGui::SetCursorScreenPos(ImVec2(f.start.x + style.margin_left, f.start.y + style.margin_top));
  // The group collects the content into one item, whose rectangle end_frame() reads to size the
  // frame.
  ImGui::BeginGroup();
}

void end_frame() {
  auto& frames = open_frames();
  // An end without an open frame does nothing, so the group calls are left untouched.
  if (frames.empty()) return;
  ImGui::EndGroup();
  OpenFrame& f = frames.back();
  // EndGroup() has just made the group the last item, so this is the lower right corner of the
  // content without the margins.
  const ImVec2 inner_max = ImGui::GetItemRectMax();
  const ImVec2 max(inner_max.x + f.style.margin_right, inner_max.y + f.style.margin_bottom);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  f.splitter.SetCurrentChannel(draw, 0);
  draw->AddRectFilled(f.start, max, f.style.fill, f.style.rounding);
  if (f.style.border_width > 0)
    draw->AddRect(f.start, max, f.style.border, f.style.rounding, 0, f.style.border_width);
  // Puts channel 0 ahead of channel 1 in the draw list. It must happen before pop_back() destroys
  // the splitter.
  f.splitter.Merge(draw);
  // The whole frame, margins included, is one item of the layout.
  ImGui::SetCursorScreenPos(f.start);
  ImGui::Dummy(ImVec2(max.x - f.start.x, max.y - f.start.y));
  frames.pop_back();
}

// ----- modals -----

namespace {

struct ModalEntry {
  ImGuiID id = 0;
  // There is no call that reports a modal as closed: an entry older than the previous frame counts
  // as gone.
  int last_frame = -1;
};

struct ModalStack {
  std::vector<ModalEntry> entries;  // in the order they opened
};

// The returned reference points into memory(). Inserting other keys leaves it valid, but clearing
// the memory or removing this key does not.
ModalStack& modal_stack() {
  const ImGuiID key = id("gui.modal_stack");
  if (auto* s = memory().get<ModalStack>(key)) return *s;
  memory().insert(key, ModalStack{});
  return *memory().get<ModalStack>(key);
}

}  // namespace

// Walks from the newest entry and settles on the first one still drawn. An entry from the previous
// frame counts, because the question may come before that modal's begin_modal() in this frame.
bool modal_is_topmost(std::string_view name) {
  const ImGuiID key = id(name);
  const int frame = ImGui::GetFrameCount();
  const auto& entries = modal_stack().entries;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->last_frame < frame - 1) continue;  // not drawn any more
    return it->id == key;
  }
  return false;
}

void begin_modal(std::string_view name, const ModalOptions& options, bool* should_close) {
  const ImGuiID key = id(name);
  const int frame = ImGui::GetFrameCount();
  auto& entries = modal_stack().entries;
  std::erase_if(entries, [&](const ModalEntry& e) { return e.last_frame < frame - 1 && e.id != key; });
  auto it = std::find_if(entries.begin(), entries.end(), [&](const ModalEntry& e) { return e.id == key; });
  bool opening = false;
  // Last drawn in frame 20 and begun again in frame 22, a modal counts as newly opened, since 20 <
  // 21, and moves to the end of the stack.
  if (it == entries.end() || it->last_frame < frame - 1) {
    if (it != entries.end()) entries.erase(it);
    entries.push_back({key, frame});
    opening = true;
    ImGui::ClosePopupsExceptModals();
  }
  const bool topmost = modal_is_topmost(name) || opening;
  // Without this stamp, a modal opened in frame 10 would count as reopened in frame 12 and take
  // the focus again.
  for (auto& e : entries)
    if (e.id == key) e.last_frame = frame;

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const std::string backdrop_id = "##bd_" + std::string(name);
  ImGui::SetNextWindowPos(vp->Pos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(vp->Size, ImGuiCond_Always);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 100));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // NoBringToFrontOnFocus matters here: a click on the backdrop would otherwise raise it above the
  // dialog.
  ImGui::Begin(backdrop_id.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoNav);
  // Fills the whole backdrop, so presses beside the dialog land on this button instead of on the
  // windows behind it.
  const bool backdrop_clicked = ImGui::InvisibleButton("##backdrop", vp->Size);
  ImGuiWindow* backdrop = ImGui::GetCurrentWindow();
  ImGui::End();
  // Popped before the dialog begins, so the backdrop's color, zero padding and square corners do
  // not reach it.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();

  // The pivot of one half places the dialog's middle at the viewport's middle, and doing so in
  // every frame keeps it centered while it resizes to its content.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // These two stay pushed while the caller draws the body; end_modal() pops them.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::Begin(std::string(name).c_str(), nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoCollapse);
  ImGuiWindow* dialog = ImGui::GetCurrentWindow();
  // Backdrop, then dialog, in front of every other window; pop-ups the
  // dialog opened (combo lists, tooltips) stay in front of it.
  // Of several modals only the topmost stays in front.
  if (opening || (topmost && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))) {
    ImGui::BringWindowToDisplayFront(backdrop);
    ImGui::BringWindowToDisplayFront(dialog);
  }
  // Only on opening, so that later frames do not pull the focus away from a pop-up or field inside
  // the dialog.
  if (opening) ImGui::FocusWindow(dialog);
  // An item without height that makes the auto-sized window at least this wide.
  if (options.min_width > 0) ImGui::Dummy(ImVec2(options.min_width, 0.0f));

  const bool popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  bool close = options.close_on_backdrop && backdrop_clicked;
  // Escape counts only for the topmost modal with no pop-up open, so the key that closes a combo
  // list does not close the dialog as well.
  close |= options.close_on_escape && options.escape && topmost && !popup_open;
  if (should_close) *should_close = close;
}

void end_modal() {
  ImGui::End();
  ImGui::PopStyleVar(2);
}

bool settings_dialog(std::string_view id, float min_width, bool escape, std::string_view title,
                     std::string_view note, float max_body, const std::function<void()>& body) {
  ModalOptions options;
  options.min_width = min_width;
  options.escape = escape;
  bool should_close = false;
  begin_modal(id, options, &should_close);
  text(TextStyle::Heading, title);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(note.data(), note.data() + note.size());
  ImGui::PopStyleColor();
  ImGui::Separator();
  const ImGuiID height_key = gui::id(std::string(id) + ".body_height");
  const float* stored = memory().get<float>(height_key);
  // The body's height in the last frame, when there was one.
  const bool has_last = stored != nullptr;
  // Copied out now, because the insert below replaces the value this pointer refers to. With a
  // max_body of 400 and 250 points of content, the first frame uses 400 and the next 250; content
  // of 600 stays at 400 and scrolls.
  const float last = has_last ? *stored : max_body;
  ImGui::BeginChild((std::string("##") + std::string(id) + "_body").c_str(),
                    ImVec2(0.0f, std::min(max_body, last)), false, 0);
  body();
  // Read before EndChild(), while the child is still the current window. The position includes the
  // scroll offset, so it gives the full height even when the body is scrolled.
  const float content = ImGui::GetCursorPosY();
  memory().insert(height_key, content);
  ImGui::EndChild();
  ImGui::Separator();
  const bool close = button("Close");
  // Must directly follow the button, whose rectangle is the last item's.
  record_item(id, "Close");
  end_modal();
  // The new height shows only in the next frame, so one is requested until two frames in a row
  // agree.
  if (!has_last || last != content) request_repaint();
  return close || should_close;
}

// ----- recorded items -----

namespace {

ImGuiID item_key(std::string_view scope, std::string_view label) {
  std::string key(scope);
  // The separator keeps pairs apart that would join to the same text: "a" with "bc" gives "a/bc",
  // "ab" with "c" gives "ab/c".
  key += '/';
  key += label;
  return id(key);
}

}  // namespace

void record_item(std::string_view scope, std::string_view label) {
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  memory().insert(item_key(scope, label), Rect{lo.x, lo.y, hi.x, hi.y});
}

// The stored rectangle carries no frame number, so it may come from an earlier frame in which the
// item was last drawn.
std::optional<Rect> item_rect(std::string_view scope, std::string_view label) {
  const Rect* r = memory().get<Rect>(item_key(scope, label));
  return r ? std::optional<Rect>(*r) : std::nullopt;
}

}  // namespace gui

namespace gui {

std::optional<Rect> visible_content_rect() {
  if (!context_ready()) return std::nullopt;
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!w) return std::nullopt;
  // In screen coordinates; content scrolled out of view lies outside this rectangle.
  const ImRect r = w->InnerClipRect;
  return Rect{r.Min.x, r.Min.y, r.Max.x, r.Max.y};
}

void draw_text_elided(ImDrawList* list, ImVec2 pos, float max_x, std::string_view text, ImU32 color,
                      float size) {
  if (!list || text.empty()) return;
  ImFont* font = ImGui::GetFont();
  if (size <= 0.0f) size = ImGui::GetFontSize();
  const float avail = max_x - pos.x;
  // With no room at all nothing is drawn, not even the ellipsis.
  if (avail <= 0.0f) return;
  // The toolkit's measure stops at the first character that would pass the
  // limit, so only the part that is shown is walked.
  const auto fitting_prefix = [&](std::string_view s, float limit) {
    const char* stop = s.data() + s.size();
    // The toolkit stops at a character that reaches the limit, not only at one that passes it. The
    // next larger float lets a text exactly as wide as the limit keep its last character.
    font->CalcTextSizeA(size, std::nextafter(limit, FLT_MAX), 0.0f, s.data(), s.data() + s.size(), &stop);
    return std::size_t(stop - s.data());
  };
  const float ellipsis = font->CalcTextSizeA(size, FLT_MAX, 0.0f, kEllipsis.data(), kEllipsis.data() + kEllipsis.size()).x;
  const std::string_view cut = elided_text_cut(text, avail, ellipsis, fitting_prefix);
  // A cut as long as the text means everything fits, so the caller's bytes are drawn without
  // building a string.
  if (cut.size() == text.size()) {
    list->AddText(font, size, pos, color, text.data(), text.data() + text.size());
    return;
  }
  std::string shown(cut);
  shown += kEllipsis;
  list->AddText(font, size, pos, color, shown.data(), shown.data() + shown.size());
}

// Counts UTF-8 characters, not bytes, and steps over continuation bytes so that a cut cannot split
// a character. With max_chars of 3, "abcd" becomes "abc" plus the ellipsis, while "abc" comes back
// whole because the loop ends before the test.
std::string display_label(std::string_view text, std::size_t max_chars) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < text.size(); ++chars) {
    if (chars == max_chars) return std::string(text.substr(0, at)) + std::string(kEllipsis);
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text);
}

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;

bool begin_side_bar(const char* id, ImGuiDir dir, float size, ImGuiWindowFlags extra) {
  const ImGuiWindow* existing = ImGui::FindWindowByName(id);
  // While a toolkit modal is open, a panel that was not drawn in the last frame is held back, and
  // one already showing carries on. This path returns without beginning a window.
  if ((!existing || !existing->WasActive) && ImGui::GetTopMostPopupModal()) return false;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  // The toolkit begins the window even when it returns false, so a false result alone does not
  // tell whether End() is due.
  const bool open = ImGui::BeginViewportSideBar(id, ImGui::GetMainViewport(), dir, size, kPanelFlags | extra);
  ImGui::PopStyleVar(2);
  mark_background_window();
  return open;
}

void end_side_bar(const char* id) {
  // Read without marking: when the panel was skipped, the current window is
  // the toolkit's fallback window, which shows ("Debug") once written to.
  const ImGuiWindow* w = ImGui::GetCurrentWindowRead();
  // Comparing names tells a begun panel from a skipped one. End() on a skipped panel would close a
  // window that belongs to someone else.
  if (w && std::strcmp(w->Name, id) == 0) ImGui::End();
}

}  // namespace

bool begin_right_panel(const char* id, float default_width, float min_width, float max_width) {
  if (!context_ready()) return false;
  const ImGuiID key = gui::id(id);
  float* width = memory().get<float>(key);
  if (!width) {
    memory().insert(key, default_width);
    // This pointer is used until the end of the function. It survives the insert made by
    // record_item(), because an unordered_map does not move its elements.
    width = memory().get<float>(key);
  }
  *width = std::clamp(*width, min_width, max_width);
  const bool open = begin_side_bar(id, ImGuiDir_Right, *width, ImGuiWindowFlags_NoScrollbar |
                                                                  ImGuiWindowFlags_NoScrollWithMouse);
  if (!open) return false;
  // The left edge is a grip that resizes the panel.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // The cursor is put back at the end, so the grip takes no room in the panel's layout.
  const ImVec2 keep = ImGui::GetCursorScreenPos();
  // The content's clip rectangle can leave out the window's border area, where the grip would then
  // not react, so the whole window is opened up.
  ImGui::PushClipRect(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), false);
  ImGui::SetCursorScreenPos(ImVec2(w->Pos.x, w->Pos.y));
  // As wide as the style's side grab (wider in the touch layout).
  ImGui::InvisibleButton("##resize", ImVec2(metrics().resize_grab_side, std::max(1.0f, w->Size.y)));
  ImGui::PopClipRect();
  record_item(id, "resize grip");
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  // The panel hangs on the right side, so moving left widens it: a width of 300 and a mouse step
  // of -10 give 310. The window takes the new width in the next frame, hence the repaint request.
  if (ImGui::IsItemActive()) {
    *width = std::clamp(*width - ImGui::GetIO().MouseDelta.x, min_width, max_width);
    request_repaint();
  }
  ImGui::SetCursorScreenPos(keep);
  return true;
}

void end_right_panel(const char* id) { end_side_bar(id); }

bool begin_bottom_panel(const char* id, float height) {
  if (!context_ready()) return false;
  return begin_side_bar(id, ImGuiDir_Down, height, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
}

void end_bottom_panel(const char* id) { end_side_bar(id); }

// Starts a resize from a wider zone than the toolkit's own by making its corner or border id
// active; the toolkit's resize code then carries the drag on. Call it inside an open pass, where
// it acts only in the frame of the press.
void grab_resize_grips() {
  if (!context_ready() || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // The window under the pointer as the toolkit found it at the start of the
  // pass (its hover margin included); a press some item already took, or one
  // on an item hovered last frame, is left alone.
  if (g.ActiveId != 0 || g.HoveredIdPreviousFrame != 0 || !g.HoveredWindow) return;
  ImGuiWindow* w = g.HoveredWindow->RootWindow;
  if (!w || !w->WasActive || w->Collapsed) return;
  if (w->Flags & (ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_ChildWindow |
                  ImGuiWindowFlags_NoMouseInputs))
    return;
  const float reach = metrics().resize_grab_corner;
  const float margin = g.WindowsHoverPadding.x;
  const ImVec2 p = g.IO.MousePos;
  auto take = [&](ImGuiID grip) {
    ImGui::SetActiveID(grip, w);
    // The toolkit watches this button to see when the drag ends.
    g.ActiveIdMouseButton = ImGuiMouseButton_Left;
    ImGui::FocusWindow(w);
  };
  // The lower-right corner, and the lower-left one where the toolkit
  // resizes from edges too (its grips are numbered the same way).
  const int corners = g.IO.ConfigWindowsResizeFromEdges ? 2 : 1;
  // Corners go before edges, because a point near a corner is also near an edge and would
  // otherwise resize one side only.
  for (int n = 0; n < corners; ++n) {
    const ImVec2 c(n == 0 ? w->Pos.x + w->Size.x : w->Pos.x, w->Pos.y + w->Size.y);
    const float in_x = n == 0 ? c.x - p.x : p.x - c.x;  // inwards from the corner
    const float in_y = c.y - p.y;
    // With the corner at (500, 400), a press at (493, 396) lies 7 and 4 points inwards and is
    // taken at a reach of 10. Negative distances are outside the window and count up to the hover
    // margin.
    if (in_x < -margin || in_y < -margin || in_x > reach || in_y > reach) continue;
    take(ImGui::GetWindowResizeCornerID(w, n));
    return;
  }
  if (!g.IO.ConfigWindowsResizeFromEdges) return;
  // The edges, each measured inwards from it; the nearest one within the
  // side grab wins (the toolkit's own edge reaches the margin either way).
  const float side = metrics().resize_grab_side;
  const float left = p.x - w->Pos.x, right = w->Pos.x + w->Size.x - p.x;
  const float top = p.y - w->Pos.y, bottom = w->Pos.y + w->Size.y - p.y;
  // Beyond the hover margin on either axis the press does not belong to this window's edges.
  if (std::min(left, right) < -margin || std::min(top, bottom) < -margin) return;
  const struct {
    ImGuiDir dir;
    float in;
  } edges[] = {{ImGuiDir_Left, left}, {ImGuiDir_Right, right}, {ImGuiDir_Up, top}, {ImGuiDir_Down, bottom}};
  // The comparison is strict, so on a tie the earlier entry wins. With left at 3, the others
  // farther away and a side grab of 5, the left border is taken.
  const auto* nearest = &edges[0];
  for (const auto& e : edges)
    if (e.in < nearest->in) nearest = &e;
  if (nearest->in > side) return;
  take(ImGui::GetWindowResizeBorderID(w, nearest->dir));
}

// A negative value tells the toolkit to leave that axis alone, so the vertical scroll stays as it
// is.
void set_next_scroll_x(float x) { ImGui::SetNextWindowScroll(ImVec2(x, -1.0f)); }

}  // namespace gui
