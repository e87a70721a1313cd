/*
 * Checks which buttons release each other when one of them is switched on. TF_Groups spreads radio
 * and speed buttons over two panels, a group box and the form itself, and the fixture's Checked
 * turns the state of all radio groups into one string to compare.
 */
#include "forms_test_support.h"

using namespace forms;
using namespace forms_test;

namespace {

// Radio buttons group by parent; speed buttons by parent and group index.
class TF_Groups : public TForm {
 public:
  explicit TF_Groups(TComponent* owner) : TForm(owner) {
    // All three share index 1, but B_Through2 sits on the other panel, which shows that the parent
    // counts as well as the index.
    for (auto* b : {B_Through1, B_Div, B_Through2}) {
      b->SetGroupIndex(1);
      b->SetAllowAllUp(true);
    }
    B_Other->SetGroupIndex(2);
    B_Other->SetAllowAllUp(true);
  }
  TPanel* P_CH1 = Make<TPanel>("P_CH1", this);
  TRadioButton* RB_VHF1 = Make<TRadioButton>("RB_VHF1", P_CH1);
  TRadioButton* RB_HF1 = Make<TRadioButton>("RB_HF1", P_CH1);
  TSpeedButton* B_Through1 = Make<TSpeedButton>("B_Through1", P_CH1);
  TSpeedButton* B_Div = Make<TSpeedButton>("B_Div", P_CH1);
  TSpeedButton* B_Other = Make<TSpeedButton>("B_Other", P_CH1);
  TPanel* P_CH2 = Make<TPanel>("P_CH2", this);
  TRadioButton* RB_C1 = Make<TRadioButton>("RB_C1", P_CH2);
  TRadioButton* RB_HF2 = Make<TRadioButton>("RB_HF2", P_CH2);
  TSpeedButton* B_Through2 = Make<TSpeedButton>("B_Through2", P_CH2);
  TGroupBox* RG_LAN = Make<TGroupBox>("RG_LAN", this);
  TRadioButton* RB_TCP = Make<TRadioButton>("RB_TCP", RG_LAN);
  TRadioButton* RB_UDP = Make<TRadioButton>("RB_UDP", RG_LAN);
  TRadioButton* RB_Form = Make<TRadioButton>("RB_Form", this);
};

struct GroupingTest : FormsTest {
  FormPtr<TF_Groups> f = MakeForm<TF_Groups>();
  std::vector<TRadioButton*> Radios() const {
    return {f->RB_VHF1, f->RB_HF1, f->RB_C1, f->RB_HF2, f->RB_TCP, f->RB_UDP, f->RB_Form};
  }
  std::string Checked() const {
    std::string out;
    // Names come in the order of Radios, whatever the order of checking was.
    for (auto* r : Radios()) if (r->Checked()) out += (out.empty() ? "" : " ") + r->Name();
    return out;
  }
};

TEST_F(GroupingTest, RadioButtonsGroupByParent) {
  // The last one checked under each parent wins: RB_HF1, RB_HF2 and RB_UDP. RB_Form has no rival
  // on the form itself.
  for (auto* r : Radios()) r->SetChecked(true);
  EXPECT_EQ(Checked(), "RB_HF1 RB_HF2 RB_UDP RB_Form");
  f->RB_TCP->SetChecked(true);
  EXPECT_EQ(Checked(), "RB_HF1 RB_HF2 RB_TCP RB_Form");
  f->Show();
  Click(*f->RB_VHF1);
  EXPECT_EQ(Checked(), "RB_VHF1 RB_HF2 RB_TCP RB_Form");
  // Moving a button to another parent moves it to that group.
  f->RB_UDP->SetParent(f->P_CH2);
  // This clears RB_HF2 in the new group, while RB_TCP in the old one stays checked.
  f->RB_UDP->SetChecked(true);
  EXPECT_EQ(Checked(), "RB_VHF1 RB_TCP RB_UDP RB_Form");
}

TEST_F(GroupingTest, SpeedButtonsGroupByParentAndIndex) {
  f->B_Through1->SetDown(true);
  f->B_Other->SetDown(true);
  f->B_Through2->SetDown(true);
  // Releases only B_Through1, which has the same panel and index. B_Other differs in index and
  // B_Through2 in panel, so both stay down.
  f->B_Div->SetDown(true);
  EXPECT_FALSE(f->B_Through1->Down());
  EXPECT_TRUE(f->B_Div->Down());
  EXPECT_TRUE(f->B_Other->Down());
  EXPECT_TRUE(f->B_Through2->Down());
}

}  // namespace
