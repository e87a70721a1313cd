#include "platform/forms/backend_win32.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"
#include "platform/forms/text_win32.h"

namespace forms {
namespace {

using win32::BoundsOf;
using win32::Wide;

UINT AlignFlags(TAlignment a) {
  return a == TAlignment::taCenter ? DT_CENTER : a == TAlignment::taRightJustify ? DT_RIGHT : DT_LEFT;
}

// Text as a disabled control shows it: etched.
void DrawDisabledText(HDC dc, const std::wstring& text, RECT r, UINT format) {
  // The light copy goes first, one pixel right and down, so that the dark copy covers most of it
  // and leaves a bright edge.
  OffsetRect(&r, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  OffsetRect(&r, -1, -1);
  SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// A square of the smaller side, centred in the bounds.
RECT Squared(RECT r) {
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  const int side = std::min(w, h);
  // A box of 40 by 20 at the origin gives a side of 20 and a square from x 10 to x 30.
  r.left += (w - side) / 2;
  r.top += (h - side) / 2;
  r.right = r.left + side;
  r.bottom = r.top + side;
  return r;
}

}  // namespace

COLORREF Win32Backend::Rgb(TColor c) {
  // A system colour holds its index in the low byte and is looked up at each call, so a change of
  // the platform's colours is followed.
  return IsSystemColor(c) ? GetSysColor(static_cast<int>(c & 0xFF)) : static_cast<COLORREF>(c & 0xFFFFFF);
}

HBRUSH Win32Backend::Brush(TColor c) {
  const COLORREF rgb = Rgb(c);
  // The lookup adds a null entry for a new colour, and the reference fills it below. The key is
  // the resolved colour, so a system colour and a plain one of the same value share a brush.
  HBRUSH& b = brushes_[rgb];
  if (!b) b = CreateSolidBrush(rgb);
  return b;
}

HFONT Win32Backend::Font(const TFont& f) {
  // The font's colour is not part of the key, as it is set on the device context when text is
  // drawn.
  HFONT& font = fonts_[{f.name, f.heightPx, f.bold}];
  if (!font) {
    // A negative height asks for the character height, as the model's pixel height means.
    font = CreateFontW(-f.heightPx, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Wide(f.name).c_str());
  }
  return font;
}

// Controls that sit on their parent show its colour while theirs is the
// default, as the platform's ParentColor does.
TColor Win32Backend::Background(const TControl& c) const {
  const TControl* at = &c;
  // A default-coloured label in a default-coloured group box on a panel climbs twice and ends at
  // the panel: a panel's kind stops the climb, whatever its colour.
  while (at->Color() == clBtnFace && at->Parent()) {
    const Native* n = Find(at);
    if (!n) break;
    const Kind k = n->kind;
    if (k != Kind::Label && k != Kind::CheckBox && k != Kind::RadioButton && k != Kind::GroupBox &&
        k != Kind::RadioGroup && k != Kind::Shape && k != Kind::SpeedButton) {
      break;
    }
    at = at->Parent();
  }
  return at->Color();
}

HBRUSH Win32Backend::CtlColor(HDC dc, HWND child) {
  const Part* part = PartOf(child);
  if (!part) return nullptr;
  const TControl& c = *part->control;
  const Native* n = Find(&c);
  if (!n) return nullptr;
  // Edit and list windows keep their own colour, while check boxes and radio buttons may take
  // their parent's. The text background and the returned brush use the same colour, or the text
  // would stand in a patch of its own.
  TColor back = c.Color();
  switch (n->kind) {
    case Kind::CheckBox:
    case Kind::RadioButton:
    case Kind::RadioGroup: back = Background(c); break;
    case Kind::Edit:
    case Kind::SpinEdit:
    case Kind::ComboBox:
    case Kind::DriveComboBox:
    case Kind::FileList:
    case Kind::DirList: break;
    default: return nullptr;
  }
  SetTextColor(dc, IsWindowEnabled(child) ? Rgb(c.Font().color) : GetSysColor(COLOR_GRAYTEXT));
  SetBkColor(dc, Rgb(back));
  return Brush(back);
}

// Painted off screen, then copied: labels that change often do not flicker.
void Win32Backend::Paint(HWND h) {
  PAINTSTRUCT ps;
  // BeginPaint marks the area as drawn, so it and EndPaint run even when the rectangle is empty;
  // otherwise the paint message would keep coming.
  HDC dc = BeginPaint(h, &ps);
  const RECT& r = ps.rcPaint;
  const int w = r.right - r.left;
  const int ht = r.bottom - r.top;
  if (w > 0 && ht > 0) {
    HDC mem = CreateCompatibleDC(dc);
    // Made from dc and not from mem, because a new memory context holds a monochrome bitmap and
    // would give another one.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, ht);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // The bitmap covers only the area to repaint. With r.left at 100, what is drawn at x 100 lands
    // in column 0; the origin is set back before the copy, which reads from 0.
    SetViewportOrgEx(mem, -r.left, -r.top, nullptr);
    PaintContent(mem, h, r);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, r.left, r.top, w, ht, mem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back in first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
  }
  EndPaint(h, &ps);
}

void Win32Backend::PaintContent(HDC dc, HWND h, const RECT& area) {
  const Part* part = PartOf(h);
  const Native* n = part ? Find(part->control) : nullptr;
  if (!n) return;
  const TControl& c = *n->control;
  RECT client{};
  GetClientRect(h, &client);
  FillRect(dc, &area, Brush(Background(c)));
  SetBkMode(dc, TRANSPARENT);
  PaintCaption(dc, *n, client);
  // Graphic controls in their order, the last made on top.
  for (const TControl* child : c.Controls()) {
    if (child->IsWindowed() || !child->Visible()) continue;
    const Native* g = Find(child);
    RECT overlap{};
    // Only controls placed on this window and touching the area are drawn, so a small update does
    // not redraw all of them.
    if (g && g->host == h && IntersectRect(&overlap, &g->shown, &area)) PaintGraphic(dc, *g);
  }
}

// A panel's bevel and centred caption; a group's etched frame with its caption in it.
void Win32Backend::PaintCaption(HDC dc, const Native& n, const RECT& client) {
  const TControl& c = *n.control;
  if (n.kind != Kind::Panel && n.kind != Kind::GroupBox && n.kind != Kind::RadioGroup) return;
  HGDIOBJ oldFont = SelectObject(dc, Font(c.Font()));
  const std::wstring text = Wide(c.Text());
  SetTextColor(dc, Rgb(c.Font().color));
  if (n.kind == Kind::Panel) {
    RECT r = client;
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    if (!text.empty()) DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT frame = client;
    // The top line runs through the middle of the caption, and the filled label breaks it. With a
    // text height of 16 the line lies at y 8; a caption 50 wide clears x 8 to 62 and starts at 10.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      RECT label{8, 0, 8 + size.cx + 4, tm.tmHeight};
      FillRect(dc, &label, Brush(Background(c)));
      label.left += 2;
      if (IsWindowEnabled(n.hwnd)) {
        DrawTextW(dc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
      } else {
        DrawDisabledText(dc, text, label, DT_LEFT | DT_SINGLELINE);
      }
    }
  }
  SelectObject(dc, oldFont);
}

void Win32Backend::PaintGraphic(HDC dc, const Native& n) {
  const TControl& c = *n.control;
  RECT r = BoundsOf(c);
  const int save = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, Font(c.Font()));
  SetBkMode(dc, TRANSPARENT);
  const std::wstring text = Wide(c.Text());
  // The text in r, in the font's colour, or greyed while the control is disabled.
  const auto drawText = [&](UINT format) {
    if (c.Enabled()) {
      SetTextColor(dc, Rgb(c.Font().color));
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    } else {
      DrawDisabledText(dc, text, r, format);
    }
  };
  switch (n.kind) {
    case Kind::Label: {
      const auto& l = static_cast<const TLabel&>(c);
      // The default colour is see-through; any other fills the label.
      if (c.Color() != clBtnFace) FillRect(dc, &r, Brush(c.Color()));
      const UINT format = AlignFlags(l.Alignment()) | DT_EXPANDTABS | DT_NOCLIP;
      drawText(format);
      break;
    }
    case Kind::Shape: {
      const auto& s = static_cast<const TShape&>(c);
      HPEN pen = s.PenStyle() == TPenStyle::psClear
                     ? nullptr
                     : CreatePen(s.PenStyle() == TPenStyle::psDot ? PS_DOT : PS_SOLID, 1, Rgb(s.PenColor()));
      SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
      SelectObject(dc, s.BrushStyle() == TBrushStyle::bsClear ? GetStockObject(NULL_BRUSH)
                                                              : static_cast<HGDIOBJ>(Brush(s.BrushColor())));
      const TShapeType t = s.Shape();
      if (t == TShapeType::stSquare || t == TShapeType::stRoundSquare || t == TShapeType::stCircle) r = Squared(r);
      // Without a pen the figure still covers its whole box.
      const int grow = pen ? 0 : 1;
      const int corner = std::min(r.right - r.left, r.bottom - r.top) / 4;
      switch (t) {
        case TShapeType::stRectangle:
        case TShapeType::stSquare: Rectangle(dc, r.left, r.top, r.right + grow, r.bottom + grow); break;
        case TShapeType::stRoundRect:
        case TShapeType::stRoundSquare:
          RoundRect(dc, r.left, r.top, r.right + grow, r.bottom + grow, corner, corner);
          break;
        case TShapeType::stEllipse:
        case TShapeType::stCircle: Ellipse(dc, r.left, r.top, r.right + grow, r.bottom + grow); break;
      }
      RestoreDC(dc, save);
      if (pen) DeleteObject(pen);
      return;
    }
    case Kind::SpeedButton: {
      const auto& b = static_cast<const TSpeedButton&>(c);
      const bool pushed = pressed_ == &c && pressedInside_;
      const bool down = b.Down() || pushed;
      if (b.Flat()) {
        FillRect(dc, &r, Brush(Background(c)));
        if (down) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      } else {
        UINT state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (pushed) state |= DFCS_PUSHED;
        else if (b.Down()) state |= DFCS_CHECKED;
        RECT face = r;
        DrawFrameControl(dc, &face, DFC_BUTTON, state);
      }
      if (down) OffsetRect(&r, 1, 1);
      const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
      drawText(format);
      break;
    }
    default: break;
  }
  RestoreDC(dc, save);
}

// The inner border of a form, in its colour, between frame and client area.
void Win32Backend::PaintBorder(HWND h, const TForm& f) {
  RECT window{};
  GetWindowRect(h, &window);
  RECT client{};
  GetClientRect(h, &client);
  // The window's device context counts from the window's corner, so the client area goes to screen
  // coordinates and then back by that corner. With the window at 100, 100 and the client area at
  // 112, 135, it starts at 12, 35, and a border of 4 puts the ring at 8, 31.
  MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
  OffsetRect(&client, -window.left, -window.top);
  RECT ring = client;
  InflateRect(&ring, f.BorderWidth(), f.BorderWidth());
  HDC dc = GetWindowDC(h);
  // Cutting out the client area leaves just the ring to fill, so the content is not painted over;
  // with a border of 0 nothing is drawn.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  FillRect(dc, &ring, Brush(f.Color()));
  ReleaseDC(h, dc);
}

}  // namespace forms
