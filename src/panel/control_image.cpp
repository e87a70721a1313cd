/*
 * Turns a control into a list of named values and applies such a list to a control again. The kind
 * is found by dynamic casts; ApplyImage handles Tag, Enabled and Color itself and passes the rest
 * to ApplyValue. The class and component name in the image are not compared with the control, so
 * the caller must pair them correctly.
 */
#include "panel/control_image.h"

#include <cstdint>
#include <limits>

#include "platform/forms/buttons.h"
#include "platform/forms/edits.h"
#include "platform/forms/lists.h"
#include "platform/forms/static_controls.h"

namespace panel {

using namespace forms;

namespace {

// Tested before narrowing, so that an oversized number is skipped instead of wrapped: 5000000000
// does not fit a 32-bit int.
template <class T>
bool InRange(std::int64_t v) {
  return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

// Cuts to at most `chars` UTF-8 characters, never inside one.
std::string CutText(std::string text, int chars) {
  // A limit of 0 means no limit.
  if (chars <= 0) return text;
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. With a limit of 2,
    // "a°b" is cut at byte 3, where the third character starts, and leaves "a°".
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (!continuation && seen++ == chars) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// Name, value type and control kind must all match; otherwise the property has no effect.
void ApplyValue(const Property& p, TControl& c) {
  const auto* b = std::get_if<bool>(&p.value.v);
  const auto* i = std::get_if<std::int64_t>(&p.value.v);
  const auto* s = std::get_if<std::string>(&p.value.v);
  if (p.name == "Checked" && b) {
    if (auto* radio = dynamic_cast<TRadioButton*>(&c)) {
      if (*b) radio->SetChecked(true);
    } else if (auto* box = dynamic_cast<TCheckBox*>(&c)) {
      box->SetChecked(*b);
    }
  } else if (p.name == "ItemIndex" && i) {
    auto* list = dynamic_cast<TComboBox*>(&c);
    // A stored -1 is skipped as well, so the present selection stays.
    if (list && *i >= 0 && *i < static_cast<std::int64_t>(list->Items().size())) {
      list->SetItemIndex(static_cast<int>(*i));
    }
  } else if (p.name == "Caption" && s) {
    if (dynamic_cast<TLabel*>(&c)) c.SetCaption(*s);
  } else if (p.name == "Value" && i) {
    if (auto* spin = dynamic_cast<TSpinEdit*>(&c); spin && InRange<int>(*i)) spin->SetValue(static_cast<int>(*i));
  } else if (p.name == "Text" && s) {
    auto* edit = dynamic_cast<TEdit*>(&c);
    // A spin edit also passes the cast to TEdit, but its content is restored through "Value" only.
    if (edit && !dynamic_cast<TSpinEdit*>(&c)) edit->SetText(CutText(*s, edit->MaxLength()));
  }
}

}  // namespace

// The first match wins, so TSpinEdit must be tested before TEdit, or a spin edit would be written
// as a plain one. ImageOf relies on the same order.
std::string ImageClassName(const TControl& c) {
  if (dynamic_cast<const TRadioButton*>(&c)) return "TRadioButton";
  if (dynamic_cast<const TCheckBox*>(&c)) return "TCheckBox";
  if (dynamic_cast<const TComboBox*>(&c)) return "TComboBox";
  if (dynamic_cast<const TLabel*>(&c)) return "TLabel";
  if (dynamic_cast<const TSpinEdit*>(&c)) return "TSpinEdit";
  if (dynamic_cast<const TEdit*>(&c)) return "TEdit";
  return {};
}

// A control of a kind that is not kept still yields Tag, Enabled and Color, under an empty class
// name.
ComponentImage ImageOf(const TControl& c) {
  ComponentImage image{ImageClassName(c), c.Name(), {}};
  image.Add("Tag", Value{static_cast<std::int64_t>(c.Tag())});
  image.Add("Enabled", Value{c.Enabled()});
  if (auto* radio = dynamic_cast<const TRadioButton*>(&c)) {
    image.Add("Checked", Value{radio->Checked()});
  } else if (auto* box = dynamic_cast<const TCheckBox*>(&c)) {
    image.Add("Checked", Value{box->Checked()});
  } else if (auto* list = dynamic_cast<const TComboBox*>(&c)) {
    image.Add("ItemIndex", Value{static_cast<std::int64_t>(list->ItemIndex())});
  } else if (dynamic_cast<const TLabel*>(&c)) {
    image.Add("Caption", Value{c.Caption()});
  } else if (auto* spin = dynamic_cast<const TSpinEdit*>(&c)) {
    image.Add("Value", Value{static_cast<std::int64_t>(spin->Value())});
  } else if (dynamic_cast<const TEdit*>(&c)) {
    image.Add("Text", Value{c.Text()});
  }
  // Signed, as the platform stores colours: system colours come out negative.
  image.Add("Color", Value{static_cast<std::int64_t>(static_cast<std::int32_t>(c.Color()))});
  return image;
}

void ApplyImage(const ComponentImage& image, TControl& c) {
  for (const Property& p : image.properties) {
    const auto* b = std::get_if<bool>(&p.value.v);
    const auto* i = std::get_if<std::int64_t>(&p.value.v);
    if (p.name == "Tag" && i && InRange<std::intptr_t>(*i)) {
      c.SetTag(static_cast<std::intptr_t>(*i));
    } else if (p.name == "Enabled" && b) {
      c.SetEnabled(*b);
    } else if (p.name == "Color" && i && *i >= std::numeric_limits<std::int32_t>::min() &&
               *i <= std::numeric_limits<std::uint32_t>::max()) {
      c.SetColor(static_cast<TColor>(*i));
    } else {
      // A Tag, Enabled or Color with an unsuitable value also lands here and is dropped, as
      // ApplyValue knows none of these names.
      ApplyValue(p, c);
    }
  }
}

}  // namespace panel
