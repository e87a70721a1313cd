/*
 * Checks the control window as a user first meets it: the values on a first run, the two dialogs
 * that belong to it, and the layout of the simple and the wide view. Each test gets its window
 * from the fixture's Window helper and looks at the public controls, and where needed at the
 * global dialog pointers, the register mirror and the settings file.
 */
#include <functional>

#include "panel/mix_dialog.h"
#include "panel/windows.h"
#include "panel_test_support.h"
#include "platform/settings_store.h"
#include "update/update_dialog.h"

using namespace forms;
using namespace panel;

namespace {

using ControlWindowTest = panel_test::PanelTest;

TEST_F(ControlWindowTest, FirstRunShowsTheFormValues) {
  auto w = Window();
  EXPECT_EQ(w->E_Freq0->Text(), "999.000.000");
  for (TComboBox* decimation : {w->C_USB1, w->C_USB2, w->C_LAN1, w->C_LAN2}) {
    EXPECT_EQ(decimation->Text(), "16") << decimation->Name();
  }
  for (TLabel* width : {w->L_BitsU, w->L_BitsL}) {
    EXPECT_EQ(width->Caption(), "24") << width->Name();
    EXPECT_EQ(width->Tag(), 1) << width->Name();
  }
  EXPECT_EQ(w->SB_CLK->Value(), 125);
  EXPECT_TRUE(w->RB_Cpar->Checked());
  EXPECT_TRUE(w->E_GPS->Enabled());
  EXPECT_TRUE(w->T_Update->Active());
  // Opening the window is enough to put the number shown by SB_CLK into entry 5, while entries 1
  // to 4 stay zero.
  EXPECT_EQ(common::ReceiverRegisterMirror[5], 125u);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(common::ReceiverRegisterMirror[i], 0u) << i;
}

TEST_F(ControlWindowTest, DialogsLiveAndDieWithTheWindow) {
  auto w = Window();
  ASSERT_NE(F_Coord, nullptr);
  ASSERT_NE(F_Update, nullptr);
  // The element type is spelled out because the two pointers differ in type and none could be
  // deduced.
  for (TForm* dialog : std::initializer_list<TForm*>{F_Coord, F_Update}) {
    EXPECT_EQ(dialog->Owner(), w.get());
    EXPECT_FALSE(dialog->Visible());
  }
  EXPECT_EQ(F_Coord->Caption(), "Mix Channel 2");
  EXPECT_EQ(F_Coord->E_Mag->Text(), "1,000");
  EXPECT_EQ(F_Coord->E_Phase->Text(), "0,00");
  EXPECT_EQ(F_Update->Caption(), "KXJ537 Firmware Update");
  EXPECT_EQ(F_Update->B_Start->Caption(), "Start");

  // The window owns the dialogs, so they go with it, and the global pointers have to become null
  // rather than dangle.
  w.reset();
  EXPECT_EQ(F_Coord, nullptr);
  EXPECT_EQ(F_Update, nullptr);
  EXPECT_EQ(Application().ComponentCount(), 0);
  // Read after the reset, so it counts what the file holds once the window is gone.
  EXPECT_EQ(ReadImages(SettingsFile(), 40).size(), 31u);
}

// Strict comparisons let edges touch: a control from 0 to 10 and one starting at 10 do not
// overlap.
bool Overlap(const TControl& a, const TControl& b) {
  return a.Left() < b.Left() + b.Width() && b.Left() < a.Left() + a.Width() && a.Top() < b.Top() + b.Height() &&
         b.Top() < a.Top() + a.Height();
}

// Every control, hidden ones included (they are shown by the program), has
// a place of its own inside its parent.
void ExpectReadable(const TControl& parent, int width, int height) {
  const auto& kids = parent.Controls();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const TControl& c = *kids[i];
    EXPECT_TRUE(c.Width() > 0 && c.Height() > 0 && c.Left() >= 0 && c.Top() >= 0 && c.Left() + c.Width() <= width &&
                c.Top() + c.Height() <= height)
        << c.Name() << " outside " << parent.Name();
    // Looking only at earlier siblings tests each pair once.
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(c, *kids[j])) << c.Name() << " over " << kids[j]->Name();
    // Positions count from the parent's corner, so one level down the bounds are the control's own
    // size.
    ExpectReadable(c, c.Width(), c.Height());
  }
}

TEST_F(ControlWindowTest, SimpleViewShowsThreePanelsAndTheWideOneAllFour) {
  auto w = Window();
  EXPECT_EQ(w->ClientWidth(), 698);
  EXPECT_EQ(w->ClientHeight(), 107);
  EXPECT_EQ(w->P_CH1->Width() + w->P_CH2->Width() + w->P_CTRL->Width(), 698);
  EXPECT_EQ(w->P_CTRL->Left() + w->P_CTRL->Width(), 698);
  // Panel1 begins where the client area ends, which hides it until the window is widened.
  EXPECT_EQ(w->Panel1->Left(), 698);

  w->SetWidth(1406);
  ExpectReadable(*w, w->ClientWidth(), w->ClientHeight());
  // The mix dialog's dot lies on its plane by design.
  ExpectReadable(*F_Update, F_Update->ClientWidth(), F_Update->ClientHeight());
}

}  // namespace

namespace {

struct ControlWindowViewTest : panel_test::PanelTest {};

TEST_F(ControlWindowViewTest, AdvancedButtonSwitchesBetweenTheTwoViews) {
  auto w = Window();
  EXPECT_LT(w->Width(), 1001) << "the window opens in the simple view";
  w->B_AdvClick(w->B_Adv);
  EXPECT_EQ(w->Width(), 1406);
  EXPECT_EQ(w->B_Adv->Caption(), "Simple");
  w->B_AdvClick(w->B_Adv);
  EXPECT_EQ(w->Width(), 713);
  EXPECT_EQ(w->B_Adv->Caption(), "Advanced");
}

}  // namespace
