/*
 * Checks that a closing panel window writes its kept controls to the settings file, and that the
 * next window takes them back and seeds the receiver register mirror and the sliders from them.
 * The tests leave a file through one window, reset the receiver state so that values can only come
 * back through the file, and then look at the file or at a new window. KeptControls is the shared
 * table: its order is the order of the images in the file, and the lists of states follow it too.
 * The later tests rewrite the file, first as edited images and then as raw bytes, to pin down what
 * survives damage.
 */
#include "panel/settings_file.h"

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "panel/mix_dialog.h"
#include "panel/windows.h"
#include "panel_test_support.h"
#include "platform/settings_store.h"
#include "tests/support/state_reset.h"

using namespace forms;
using namespace panel;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Images = std::vector<ComponentImage>;

// The kept controls in file order, each with a change away from its form
// value (none where a sibling's change already moves it).
struct Kept {
  const char* name;
  // Null entries are passed over both when the window is changed and when a test checks that the
  // change had an effect.
  std::function<void(TF_ZEL1&)> change;
};

// Entry i stands for image i + 1 of the file. The tests below use bare indices, such as 4 for
// C_Ant1, 17 for SB_CLK and 26 for E_IP, so adding or moving an entry means renumbering them and
// the expected count of 31.
const std::vector<Kept>& KeptControls() {
  static const std::vector<Kept> kept = {
      {"RB_VHF1", [](TF_ZEL1& w) { w.RB_VHF1->SetChecked(true); }},
      {"RB_HF1", nullptr},
      {"CB_PreAmp", [](TF_ZEL1& w) { w.CB_PreAmp->SetChecked(true); }},
      {"CB_Sontop", [](TF_ZEL1& w) { w.CB_Sontop->SetChecked(true); }},
      {"C_Ant1", [](TF_ZEL1& w) { w.C_Ant1->SetItemIndex(4); }},
      {"L_Att1", [](TF_ZEL1& w) { w.L_Att1->SetCaption("-3"); }},
      {"L_Pos1", [](TF_ZEL1& w) { w.L_Pos1->SetCaption("90"); }},
      {"RB_C1", nullptr},
      {"RB_HF2", [](TF_ZEL1& w) { w.RB_HF2->SetChecked(true); }},
      {"C_Ant2", [](TF_ZEL1& w) { w.C_Ant2->SetItemIndex(2); }},
      {"L_Att2", [](TF_ZEL1& w) { w.L_Att2->SetCaption("-1"); }},
      {"L_Pos2", [](TF_ZEL1& w) { w.L_Pos2->SetCaption("45"); }},
      {"RB_Cpar", nullptr},
      {"RB_Cdiv", nullptr},
      {"RB_CserU", nullptr},
      {"RB_CserL", [](TF_ZEL1& w) { w.RB_CserL->SetChecked(true); }},
      {"RB_Csep", nullptr},
      {"SB_CLK",
       [](TF_ZEL1& w) {
         w.SB_CLK->SetValue(140);
         w.SB_CLK->SetColor(clYellow);
       }},
      {"E_Freq0", [](TF_ZEL1& w) { w.E_Freq0->SetText("7.100.000"); }},
      {"E_Freq1",
       [](TF_ZEL1& w) {
         w.E_Freq1->SetText("14.20");
         w.E_Freq1->SetEnabled(true);
       }},
      {"C_LAN1", [](TF_ZEL1& w) { w.C_LAN1->SetItemIndex(0); }},
      {"C_USB1", [](TF_ZEL1& w) { w.C_USB1->SetItemIndex(5); }},
      {"C_LAN2", [](TF_ZEL1& w) { w.C_LAN2->SetItemIndex(1); }},
      {"C_USB2", [](TF_ZEL1& w) { w.C_USB2->SetItemIndex(2); }},
      {"L_BitsU",
       [](TF_ZEL1& w) {
         w.L_BitsU->SetTag(0);
         w.L_BitsU->SetCaption("16");
       }},
      {"L_BitsL", [](TF_ZEL1& w) { w.L_BitsL->SetTag(0); }},
      {"E_IP", [](TF_ZEL1& w) { w.E_IP->SetText("10.0.0.7"); }},
      {"E_LANSN", [](TF_ZEL1& w) { w.E_LANSN->SetText("4711"); }},
      {"CB_GPS", [](TF_ZEL1& w) { w.CB_GPS->SetChecked(true); }},
      {"E_Mag", [](TF_ZEL1&) { F_Coord->E_Mag->SetText("2,000"); }},
      {"E_Phase", [](TF_ZEL1&) { F_Coord->E_Phase->SetText("-45,00"); }},
  };
  return kept;
}

// The window is searched first, then F_Coord, which holds E_Mag and E_Phase. The name must exist
// in one of the two, because the result is dereferenced unchecked; a component that is no TControl
// throws std::bad_cast.
TControl& Find(TF_ZEL1& w, const char* name) {
  TComponent* c = w.FindComponent(name);
  if (!c) c = F_Coord->FindComponent(name);
  return dynamic_cast<TControl&>(*c);
}

// What a user sees of a kept control.
std::string State(const TControl& c) {
  std::string v;
  if (auto* r = dynamic_cast<const TRadioButton*>(&c)) {
    v = r->Checked() ? "checked" : "unchecked";
  } else if (auto* b = dynamic_cast<const TCheckBox*>(&c)) {
    v = b->Checked() ? "ticked" : "unticked";
  } else if (auto* l = dynamic_cast<const TComboBox*>(&c)) {
    v = "item " + std::to_string(l->ItemIndex());
  } else {
    v = "'" + c.Text() + "'";
  }
  // Tag, enabled state and colour belong to the string so that a change in one of them alone still
  // counts. L_BitsL depends on this, since its change touches nothing but the tag.
  return v + " tag " + std::to_string(c.Tag()) + (c.Enabled() ? " enabled" : " disabled") + " colour " +
         std::to_string(c.Color());
}

// One string per entry of KeptControls, in the same order, so lists taken from different windows
// can be compared index by index.
std::vector<std::string> States(TF_ZEL1& w) {
  std::vector<std::string> states;
  for (const Kept& k : KeptControls()) states.push_back(State(Find(w, k.name)));
  return states;
}

// Mirror[1..4] (attenuators 1 and 2, positions 1 and 2); their sliders stand at the same values.
using Seeds = std::array<std::uint32_t, 4>;

// Usable only where the labels lie within the sliders' ranges. Outside them the mirror and the
// slider differ, which is why LabelsSeedTheMirrorAndTheSliders compares the two separately.
void ExpectSeeds(TF_ZEL1& w, Seeds s) {
  const Seeds mirror = {common::ReceiverRegisterMirror[1], common::ReceiverRegisterMirror[2],
                        common::ReceiverRegisterMirror[3], common::ReceiverRegisterMirror[4]};
  EXPECT_EQ(mirror, s);
  const Seeds bars = {std::uint32_t(w.TB_Att1->Position()), std::uint32_t(w.TB_Att2->Position()),
                      std::uint32_t(w.TB_Pos1->Position()), std::uint32_t(w.TB_Pos2->Position())};
  EXPECT_EQ(bars, s);
}

// Replaces the value of a property that is already there. A name the image lacks changes nothing,
// so a damage that needs a new property uses Add instead.
void SetProperty(ComponentImage& image, const std::string& name, Value v) {
  for (Property& p : image.properties) {
    if (p.name == name) p.value = std::move(v);
  }
}

Bytes Contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::filesystem::path& p, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct SettingsFileTest : panel_test::PanelTest {
  // A window with every kept control changed (and some unkept ones) closes
  // and leaves its file; the next window starts from fresh receiver state.
  void SaveChangedWindow() {
    auto w = Window();
    // Taken before any change: these are the values a control must show when its image is not
    // read.
    defaults = States(*w);
    {
      // Set as a file would bring them: the handlers' own changes would hide some.
      ReadingScope window(*w), dialog(*F_Coord);
      for (const Kept& k : KeptControls()) {
        if (k.change) k.change(*w);
      }
    }
    for (TCheckBox* unkept : {w->CB_Locked, w->CB_USB1, w->CB_LAN2}) unkept->SetChecked(true);
    w->RB_TCP->SetChecked(true);
    saved = States(*w);
    // Closing the window writes the file, so the saved states have to be taken before this. The
    // reset afterwards clears the mirror, and seeds seen later must then come from the file.
    w.reset();
    common::ResetReceiverStateForTest();
  }
  std::vector<std::string> defaults, saved;
};

TEST_F(SettingsFileTest, FileHoldsTheKeptControlsInOrder) {
  SaveChangedWindow();
  const Images images = ReadImages(SettingsFile(), 40);
  // Fatal, because the loop below indexes both lists with the same i.
  ASSERT_EQ(images.size(), KeptControls().size());
  for (std::size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i].name, KeptControls()[i].name);
}

TEST_F(SettingsFileTest, ANewWindowComesBackAsTheLastOneWasClosed) {
  SaveChangedWindow();
  // Makes sure that each change really moved its control. Without this, a restore that did nothing
  // could still pass the comparison below.
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (KeptControls()[i].change) {
      EXPECT_NE(saved[i], defaults[i]) << KeptControls()[i].name;
    }
  }
  auto w = Window();
  const auto now = States(*w);
  for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], saved[i]) << KeptControls()[i].name;
  EXPECT_EQ(w->SB_CLK->Color(), clYellow);
  EXPECT_FALSE(w->E_GPS->Enabled());  // GPS discipline came back on
  // Attenuator labels are offset by 7: "-3" gives 4 and "-1" gives 6. Positions scale by 232/180:
  // 90 gives 116 and 45 gives 58.
  ExpectSeeds(*w, {4, 6, 116, 58});  // the positions whose labels read 90 and 45
  for (TCheckBox* unkept : {w->CB_Locked, w->CB_USB1, w->CB_LAN2}) EXPECT_FALSE(unkept->Checked()) << unkept->Name();
  EXPECT_FALSE(w->RB_TCP->Checked());
}

// Each row closes a window with the given labels on both channels and opens another. The mirror
// takes the converted label even when it is out of range, while the slider stops at its end: "-20"
// gives -13 in the mirror, stored as its unsigned 32-bit pattern, and 0 on the slider; "999" gives
// 1287 and 232.
TEST_F(SettingsFileTest, LabelsSeedTheMirrorAndTheSliders) {
  // With this antenna the position label is taken one to one, so 50 stays 50. The other antennas
  // in the table scale by 232/180. For 103 that gives 132.8, and 133 is expected because it
  // converts back to 103.2, while 132 converts back to 102.4.
  constexpr int kPEV5 = 3;
  struct Row {
    const char* att;
    int antenna;
    const char* pos;
    std::uint32_t mirrorAtt, mirrorPos;
    int barAtt, barPos;
  };
  const Row rows[] = {
      {"-3", 0, "0", 4, 0, 4, 0},
      {"-7", 2, "180", 0, 232, 0, 232},
      {"-7", 2, "103", 0, 133, 0, 133},  // the position that shows 103, not one step off
      {"-7", kPEV5, "50", 0, 50, 0, 50},
      {"28", kPEV5, "120", 35, 120, 35, 120},
      {"+5", 4, "-10", 12, std::uint32_t(-12), 12, 0},
      {"-20", 1, "999", std::uint32_t(-13), 1287, 0, 232},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.att) + " / " + r.pos + " antenna " + std::to_string(r.antenna));
    {
      // The inner scope closes this window, and so writes the file, before the state is reset and
      // the second window opens.
      auto w = Window();
      for (TLabel* l : {w->L_Att1, w->L_Att2}) l->SetCaption(r.att);
      for (TLabel* l : {w->L_Pos1, w->L_Pos2}) l->SetCaption(r.pos);
      for (TComboBox* c : {w->C_Ant1, w->C_Ant2}) c->SetItemIndex(r.antenna);
    }
    common::ResetReceiverStateForTest();
    auto w = Window();
    EXPECT_EQ(common::ReceiverRegisterMirror[1], r.mirrorAtt);
    EXPECT_EQ(common::ReceiverRegisterMirror[2], r.mirrorAtt);
    EXPECT_EQ(common::ReceiverRegisterMirror[3], r.mirrorPos);
    EXPECT_EQ(common::ReceiverRegisterMirror[4], r.mirrorPos);
    for (TScrollBar* b : {w->TB_Att1, w->TB_Att2}) EXPECT_EQ(b->Position(), r.barAtt) << b->Name();
    for (TScrollBar* b : {w->TB_Pos1, w->TB_Pos2}) EXPECT_EQ(b->Position(), r.barPos) << b->Name();
  }
}

TEST_F(SettingsFileTest, ReadingStopsAtTheFirstFailureKeepingWhatCameBefore) {
  struct Damage {
    const char* what;
    std::function<void(Images&)> damage;
    std::size_t cutBytes;     // taken off the end of the file written
    std::size_t firstUnread;  // image number; 32 when all are read
    Seeds seeds;
  };
  // Image numbers count from 1 while the lambdas index from 0, so i[7] is image 8. The seeds
  // follow from what was read: a stop after image 7 leaves attenuator 1 at 4 and position 1 at
  // 116, and channel 2 at 0.
  const Damage damages[] = {
      {"missing file", nullptr, 0, 1, {0, 0, 0, 0}},
      {"empty file", [](Images& i) { i.clear(); }, 0, 1, {0, 0, 0, 0}},
      {"ends after image 10", [](Images& i) { i.resize(10); }, 0, 11, {4, 0, 116, 0}},
      {"ends inside image 11", [](Images& i) { i.resize(11); }, 5, 11, {4, 0, 116, 0}},
      {"image 8 of another control", [](Images& i) { i[7].name = "RB_HF1"; }, 0, 8, {4, 0, 116, 0}},
      {"image 3 of another class", [](Images& i) { i[2].className = "TRadioButton"; }, 0, 3, {0, 0, 0, 0}},
      {"position 1 no number",
       [](Images& i) { SetProperty(i[6], "Caption", Value{std::string("9O")}); },
       0,
       7,
       {4, 0, 0, 0}},
      {"attenuator 2 empty",
       [](Images& i) { SetProperty(i[10], "Caption", Value{std::string()}); },
       0,
       11,
       {4, 0, 116, 0}},
      {"unknown and mistyped properties",
       [](Images& i) {
         // None of these four additions may stop the reading or alter a control: firstUnread is
         // 32, so all 31 controls must match the saved states.
         i[2].Add("Flavour", Value{Ident{"mint"}});
         i[2].Add("Checked", Value{std::string("yes")});
         i[19].Add("Enabled", Value{std::int64_t{0}});
         i[24].Add("Caption", Value{std::int64_t{24}});
       },
       0,
       32,
       {4, 6, 116, 58}},
  };
  SaveChangedWindow();
  const Images images = ReadImages(SettingsFile(), 40);
  ASSERT_EQ(images.size(), 31u);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // The window of the previous round wrote its own file when it closed. Removing it gives the
    // "missing file" row, which has no damage function, a truly absent file.
    std::filesystem::remove(SettingsFile());
    if (d.damage) {
      // Each row damages a fresh copy, so the rows do not add up.
      Images damaged = images;
      d.damage(damaged);
      ASSERT_TRUE(WriteImages(SettingsFile(), damaged));
      std::filesystem::resize_file(SettingsFile(), std::filesystem::file_size(SettingsFile()) - d.cutBytes);
    }
    common::ResetReceiverStateForTest();
    auto w = Window();
    const auto now = States(*w);
    for (std::size_t i = 0; i < now.size(); ++i) {
      // The control at firstUnread itself is not compared. With firstUnread 8, indices 0 to 6 must
      // match the saved states and 8 to 30 the defaults, while index 7 is left open.
      if (i + 1 < d.firstUnread) {
        EXPECT_EQ(now[i], saved[i]) << KeptControls()[i].name;
      } else if (i + 1 > d.firstUnread) {
        EXPECT_EQ(now[i], defaults[i]) << KeptControls()[i].name;
      }
    }
    ExpectSeeds(*w, d.seeds);
    // E_GPS must be the opposite of CB_GPS wherever the reading stopped, so the dependent control
    // is brought into line even after a failure.
    EXPECT_EQ(w->E_GPS->Enabled(), !w->CB_GPS->Checked());
    EXPECT_TRUE(w->B_Div->Enabled());
  }
}

// A bad value costs only its own property and does not end the reading, unlike the failures in the
// test above. Too long or too large values are cut to the limit; the wrongly typed tag is skipped.
TEST_F(SettingsFileTest, ValuesAControlCannotTakeAreCutOrSkipped) {
  SaveChangedWindow();
  Images images = ReadImages(SettingsFile(), 40);
  ASSERT_EQ(images.size(), 31u);
  std::string umlauts;
  // Each "Ä" takes two bytes in UTF-8, so this makes 16 characters in 32 bytes. The expected 30
  // bytes are 15 whole characters, which shows that the limit counts characters and not bytes.
  for (int i = 0; i < 16; ++i) umlauts += "Ä";
  SetProperty(images[4], "ItemIndex", Value{std::int64_t{9}});
  SetProperty(images[9], "ItemIndex", Value{std::int64_t{-1}});
  SetProperty(images[17], "Value", Value{std::int64_t{500}});
  SetProperty(images[17], "Color", Value{Ident{"clYellow"}});
  SetProperty(images[18], "Text", Value{std::string("123456789012345")});
  SetProperty(images[24], "Tag", Value{std::string("0")});
  SetProperty(images[26], "Text", Value{umlauts});
  ASSERT_TRUE(WriteImages(SettingsFile(), images));

  auto w = Window();
  EXPECT_EQ(w->C_Ant1->ItemIndex(), 0);
  EXPECT_EQ(w->C_Ant2->ItemIndex(), 0);
  EXPECT_EQ(w->SB_CLK->Value(), 200);
  EXPECT_EQ(w->SB_CLK->Color(), clWhite);
  EXPECT_EQ(w->E_Freq0->Text(), "12345678901");
  EXPECT_EQ(w->L_BitsU->Tag(), 1);
  // The caption of the same image still arrives, although its tag was refused.
  EXPECT_EQ(w->L_BitsU->Caption(), "16");
  EXPECT_EQ(w->E_IP->Text(), umlauts.substr(0, 30));
  EXPECT_EQ(States(*w).back(), saved.back());  // the rest was read
}

// Whatever the file holds, the window comes up whole: one button of each
// radio group checked, list choices and slider positions in range, texts
// within their edits' limits.
std::size_t Characters(const std::string& utf8) {
  std::size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "Ä" is C3 84: C3 counts, 84
  // does not, which makes one character.
  for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

bool Sane(TF_ZEL1& w) {
  bool ok = true;
  for (auto group : std::vector<std::vector<TRadioButton*>>{
           {w.RB_VHF1, w.RB_HF1}, {w.RB_C1, w.RB_HF2}, {w.RB_Cpar, w.RB_Cdiv, w.RB_CserU, w.RB_CserL, w.RB_Csep}}) {
    int checked = 0;
    for (TRadioButton* r : group) checked += r->Checked();
    ok &= checked == 1;
  }
  for (TComboBox* c : {w.C_Ant1, w.C_Ant2, w.C_USB1, w.C_USB2, w.C_LAN1, w.C_LAN2}) {
    // The lower bound also rejects -1, a list without a choice.
    ok &= c->ItemIndex() >= 0 && c->ItemIndex() < static_cast<int>(c->Items().size());
  }
  for (TScrollBar* b : {w.TB_Att1, w.TB_Att2, w.TB_Pos1, w.TB_Pos2}) {
    ok &= b->Position() >= b->Min() && b->Position() <= b->Max();
  }
  for (TEdit* e : {w.E_Freq0, w.E_Freq1, w.E_IP, w.E_LANSN, F_Coord->E_Mag, F_Coord->E_Phase}) {
    ok &= Characters(e->Text()) <= static_cast<std::size_t>(e->MaxLength());
  }
  ok &= w.SB_CLK->Value() >= 70 && w.SB_CLK->Value() <= 200;
  return ok;
}

// Three kinds of input: cut-off copies of a good file, copies with overwritten bytes, and random
// bytes. The only demand is that Sane holds afterwards, not that particular values are read.
TEST_F(SettingsFileTest, DamagedFilesNeverBreakTheWindow) {
  SaveChangedWindow();
  const Bytes good = Contents(SettingsFile());
  std::vector<Bytes> inputs;
  // Starts with the empty file and goes up in steps of three bytes.
  for (std::size_t n = 0; n < good.size(); n += 3) inputs.emplace_back(good.begin(), good.begin() + n);
  std::mt19937 rng(537);
  // A fixed seed keeps the inputs the same from run to run, so the input number in a failure
  // message can be traced. The helper needs n above 0, since n - 1 would wrap.
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int i = 0; i < 2000; ++i) {
    Bytes b = good;
    // Overwrites one to eight bytes at random places, which may coincide. Every fourth copy is
    // also cut to a random shorter length.
    for (std::size_t k = 1 + below(8); k > 0; --k) b[below(b.size())] = static_cast<std::uint8_t>(below(256));
    if (i % 4 == 0) b.resize(below(b.size()));
    inputs.push_back(std::move(b));
  }
  for (int i = 0; i < 300; ++i) {
    Bytes b(below(600));
    for (auto& byte : b) byte = static_cast<std::uint8_t>(below(256));
    // Half of the random inputs begin with the signature TPF0, so that they differ from a settings
    // file only after it.
    if (i % 2 == 0) b.insert(b.begin(), {'T', 'P', 'F', '0'});
    inputs.push_back(std::move(b));
  }

  // A fresh window for every eighth input; the others are read into a standing one.
  auto w = Window();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (i % 8 == 0) w.reset();  // saves its own file: the input goes in after
    Put(SettingsFile(), inputs[i]);
    if (w) {
      // A standing window keeps what earlier inputs left in it, so this also covers reading over
      // settings that are already changed.
      RestoreSettings(*w);
    } else {
      w = Window();
    }
    EXPECT_TRUE(Sane(*w)) << "input " << i;
  }
}

}  // namespace
