/*
 * Defaulted member by member, so a field added to TextBox is copied, moved and compared without
 * edits here.
 */
#include "model/text_box/text_box.h"

namespace text_box {

TextBox::TextBox() = default;
TextBox::TextBox(const TextBox&) = default;
TextBox::TextBox(TextBox&&) noexcept = default;
TextBox& TextBox::operator=(const TextBox&) = default;
TextBox& TextBox::operator=(TextBox&&) noexcept = default;
TextBox::~TextBox() = default;
bool TextBox::operator==(const TextBox&) const = default;

}  // namespace text_box
