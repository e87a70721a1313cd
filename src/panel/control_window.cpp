/*
 * Gives the control window its starting state in three steps: property values, event handlers,
 * layout. Some of these values are data for the other panel code as well as appearance: the tags
 * of sliders and through buttons go out as register numbers, and the item index of an antenna list
 * is read as the antenna model. Related controls often share one handler, which then has to find
 * out from its sender which of them was used.
 */
#include "panel/control_window.h"
#include "panel/host_notifications.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace panel {

using namespace forms;

namespace {

const std::vector<std::string> kDecimations = {"2", "4", "8", "16", "32", "64"};
// Index into kDecimations, where entry 3 is "16"; a change to the list has to keep the two in
// step.
constexpr int kDecimation16 = 3;

// A non-zero group makes a speed button stay down after a click, and allowing all up lets a second
// click release it. B_Through1Click relies on this when it reads Down() to choose between the
// through code and normal tuning.
void Toggle(TSpeedButton* b, int group) {
  b->SetGroupIndex(group);
  b->SetAllowAllUp(true);
}

void ReadOnlyEdit(TEdit* e, int maxLength, const char* text) {
  e->SetReadOnly(true);
  e->SetMaxLength(maxLength);
  e->SetText(text);
}

void DesignTimer(TTimer* t, std::uint32_t intervalMs, bool on) {
  t->SetInterval(intervalMs);
  t->SetEnabled(on);
}

}  // namespace

// Values set here are the design values: no handler runs before the form is created.
TF_ZEL1::TF_ZEL1(TComponent* owner) : TForm(owner) {
  SetFormValues();
  // Handlers are attached only now because setters such as SetChecked and SetValue can run them,
  // and several handlers post receiver commands or recolour fields.
  WireHandlers();
  LayOut();
}

void TF_ZEL1::SetFormValues() {
  SetCaption("KXJ537 Control");
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::poDesigned);
  SetColor(clTeal);
  SetLeft(0);
  SetTop(0);
  for (TPanel* p : {P_CH1, P_CH2, P_CTRL}) p->SetColor(clSkyBlue);
  Panel1->SetColor(clMoneyGreen);

  // Channel 1.
  Label4->SetCaption("CH 1");
  RB_VHF1->SetCaption("VHF");
  RB_HF1->SetCaption("HF1");
  RB_HF1->SetChecked(true);
  CB_PreAmp->SetCaption("PreAmp");
  // The order has to match AntennaModel, since the tuning and slider code compares ItemIndex with
  // those numbers.
  C_Ant1->SetItems({"Off", "+12 V", "MOX7", "PEV5", "SUD1", "SUD2"});
  C_Ant1->SetItemIndex(0);
  B_Through1->SetCaption("I----I");
  Toggle(B_Through1, 1);
  B_Through1->SetFlat(true);
  // B_Through1Click sends the through code to the register given by this tag, so it is part of the
  // command and not a free label.
  B_Through1->SetTag(6);
  B_Through1->SetEnabled(false);
  TB_Att1->SetParams(0, 0, 35);
  // The tag is the register number that SliderCommand puts into the command; TB_Pos1Change also
  // uses it to recognise the attenuator sliders.
  TB_Att1->SetTag(1);
  // 232 is the starting maximum; ShowAntenna lowers it to 99 for "PEV5" and restores it for the
  // other models.
  TB_Pos1->SetParams(0, 0, 232);
  TB_Pos1->SetLargeChange(2);
  TB_Pos1->SetTag(3);
  // The slider stays hidden and disabled to match antenna "Off"; C_Ant1Change brings it up for a
  // model that has a position.
  TB_Pos1->SetEnabled(false);
  TB_Pos1->SetVisible(false);
  L_Att1->SetCaption("-7");
  L_Pos1->SetCaption("0");
  L_Pos1->SetVisible(false);
  L_TB1->SetCaption("DIR");
  L_P1->SetCaption("°");
  Label1->SetCaption("ATT");
  Label5->SetCaption("ANT");
  Label7->SetCaption("OV");
  Label8->SetCaption("dB");

  // Channel 2.
  Label10->SetCaption("CH 2");
  RB_C1->SetCaption("CH1");
  RB_C1->SetChecked(true);
  RB_HF2->SetCaption("HF2");
  // The list stops before "SUD2", which keeps the index at 4 or below for this channel while the
  // shared numbering still holds.
  C_Ant2->SetItems({"Off", "+12 V", "MOX7", "PEV5", "SUD1"});
  C_Ant2->SetItemIndex(0);
  B_Through2->SetCaption("I----I");
  Toggle(B_Through2, 2);
  B_Through2->SetFlat(true);
  B_Through2->SetTag(7);
  B_Through2->SetEnabled(false);
  B_Div->SetCaption("AntDiv");
  Toggle(B_Div, 1);
  TB_Pos2->SetParams(0, 0, 232);
  TB_Pos2->SetLargeChange(2);
  TB_Pos2->SetTag(4);
  TB_Pos2->SetEnabled(false);
  TB_Pos2->SetVisible(false);
  TB_Att2->SetParams(0, 0, 35);
  TB_Att2->SetTag(2);
  // Channel 2 starts on the input "CH1", and with RB_C1 checked its attenuator follows TB_Att1
  // through TB_Pos1Change.
  TB_Att2->SetEnabled(false);
  L_Att2->SetCaption("-7");
  L_Pos2->SetCaption("0");
  L_Pos2->SetVisible(false);
  L_TB2->SetCaption("DIR");
  L_P2->SetCaption("°");
  Label3->SetCaption("ATT");
  Label11->SetCaption("ANT");
  Label13->SetCaption("OV");
  Label15->SetCaption("dB");

  for (TShape* lamp : {S_CH1, S_CH2}) {
    lamp->SetShape(TShapeType::stCircle);
    lamp->SetBrushColor(clGreen);
  }

  // Status and links.
  L_Firm->SetCaption("KXJ537B Vxxx");
  L_Ver->SetCaption("V2.22");
  GB_USB->SetEnabled(false);
  CB_USB->SetCaption("USB");
  GB_LAN->SetEnabled(false);
  CB_LAN->SetCaption("LAN");
  for (TLabel* bits : {L_BitsU, L_BitsL}) {
    bits->SetCaption("24");
    bits->SetTag(1);
  }
  ReadOnlyEdit(E_USB, 6, "30.000");
  ReadOnlyEdit(E_LAN, 6, "30.000");
  B_Adv->SetCaption("Advanced");
  E_GPS->SetMaxLength(7);
  E_GPS->SetText("-9999,9");
  ReadOnlyEdit(E_Temp, 5, "+25");
  CB_Sontop->SetCaption("on top");
  Label6->SetCaption("CTRL");
  Label9->SetCaption("GPS");
  Label12->SetCaption("Temp");
  Label14->SetCaption("Hz");
  Label16->SetCaption("°C");
  Label17->SetCaption("ExtIO.DLL");
  Label20->SetCaption("MS/s");

  // "Advanced".
  RB_Cpar->SetCaption("Parallel");
  RB_Cpar->SetChecked(true);
  RB_Cdiv->SetCaption("Diversity");
  RB_CserU->SetCaption("Seriell Up");
  RB_CserL->SetCaption("Seriell Low");
  RB_Csep->SetCaption("Separate");
  E_Freq0->SetNumbersOnly(true);
  E_Freq0->SetMaxLength(11);
  E_Freq0->SetText("999.000.000");
  E_Freq0->SetTag(0);
  E_Freq1->SetMaxLength(11);
  E_Freq1->SetText("999.00");
  E_Freq1->SetTag(1);
  E_Freq1->SetEnabled(false);
  CB_Locked->SetCaption("Locked");
  CB_USB1->SetCaption("USB1");
  CB_USB2->SetCaption("USB2");
  CB_LAN1->SetCaption("LAN1");
  CB_LAN2->SetCaption("LAN2");
  for (TCheckBox* out : {CB_USB1, CB_USB2, CB_LAN1, CB_LAN2}) out->SetEnabled(false);
  for (TComboBox* dec : {C_USB1, C_USB2, C_LAN1, C_LAN2}) {
    dec->SetItems(kDecimations);
    dec->SetItemIndex(kDecimation16);
  }
  SB_CLK->SetMaxLength(3);
  // White tells B_CLKSetClick that nothing is unsent. The SetValue below leaves it white, because
  // SB_CLKChange is not attached yet.
  SB_CLK->SetColor(clWhite);
  // These limits equal kClockMin and kClockMax, to which B_CLKSetClick clamps the value again
  // before sending; change both places together.
  SB_CLK->SetMinValue(70);
  SB_CLK->SetMaxValue(200);
  SB_CLK->SetValue(125);
  B_CLKSet->SetCaption("Set");
  E_IP->SetMaxLength(15);
  E_IP->SetText("192.168.1.10");
  B_Set->SetCaption("Set");
  B_Set->SetEnabled(false);
  E_LANSN->SetNumbersOnly(true);
  E_LANSN->SetMaxLength(15);
  E_LANSN->SetText("0000");
  B_Conn->SetCaption("Connect");
  RB_TCP->SetCaption("TCP");
  RB_UDP->SetCaption("UDP");
  B_Update->SetCaption("Update");
  B_Update->SetEnabled(false);
  for (TLabel* count : {L_Packets, L_Lost, L_LAN_Packets, L_LAN_Lost}) count->SetCaption("0");
  B_CLRU->SetCaption("Clear");
  B_CLRL->SetCaption("Clear");
  Label2->SetCaption("Hz");
  Label18->SetCaption("Hz");
  Label19->SetCaption("CLK");
  Label21->SetCaption("Tune");
  Label22->SetCaption("CH 1");
  Label23->SetCaption("CH 2");
  Label24->SetCaption("Advanced");
  Label25->SetCaption("MHz");
  Label26->SetCaption("IP-Address");
  Label27->SetCaption("S/N");
  Label31->SetCaption("Packets");
  Label32->SetCaption("Lost");

  // Captioned controls take their panel's colour, as the platform's
  // parent colour does; edits, lists and buttons keep their own.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(Components(i));
    if (c && c->Parent() &&
        (dynamic_cast<TLabel*>(c) || dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c) ||
         dynamic_cast<TGroupBox*>(c))) {
      c->SetColor(c->Parent()->Color());
    }
  }

  // Timer1 is the 50 ms hold-off between slider commands: it starts off, TB_Pos1Change starts it,
  // and each tick switches it off before sending what was held.
  DesignTimer(Timer1, 50, false);
  DesignTimer(T_Update, 300, true);
  DesignTimer(Timer3, kReadBackBoundMs, false);
  DesignTimer(Timer2, 4000, false);
}

TNotifyEvent TF_ZEL1::Notify(void (TF_ZEL1::*handler)(TComponent*)) {
  // The callback keeps a plain pointer to the form, so it may run only while the form exists.
  return [this, handler](TComponent* sender) { (this->*handler)(sender); };
}

void TF_ZEL1::WireHandlers() {
  OnCreate = Notify(&TF_ZEL1::FormCreate);
  OnDestroy = Notify(&TF_ZEL1::FormDestroy);

  for (TRadioButton* input : {RB_VHF1, RB_HF1, RB_C1, RB_HF2}) input->OnClick = Notify(&TF_ZEL1::RB_VHF1Click);
  CB_PreAmp->OnClick = Notify(&TF_ZEL1::CB_PreAmpClick);
  C_Ant1->OnChange = Notify(&TF_ZEL1::C_Ant1Change);
  C_Ant2->OnChange = Notify(&TF_ZEL1::C_Ant2Change);
  B_Through1->OnClick = Notify(&TF_ZEL1::B_Through1Click);
  // Both through buttons use the channel 1 handler, which compares its sender with B_Through2 to
  // pick the channel.
  B_Through2->OnClick = Notify(&TF_ZEL1::B_Through1Click);
  B_Div->OnClick = Notify(&TF_ZEL1::B_DivClick);
  // One handler serves attenuators and positions alike, so the hold-off in Timer1 is shared:
  // moving one slider also delays a command from another.
  for (TScrollBar* bar : {TB_Att1, TB_Pos1, TB_Att2, TB_Pos2}) bar->OnChange = Notify(&TF_ZEL1::TB_Pos1Change);

  L_BitsU->OnDblClick = Notify(&TF_ZEL1::L_BitsUDblClick);
  L_BitsL->OnDblClick = Notify(&TF_ZEL1::L_BitsLDblClick);
  B_Adv->OnClick = Notify(&TF_ZEL1::B_AdvClick);
  E_GPS->OnExit = Notify(&TF_ZEL1::E_GPSExit);
  // Notify fits handlers that take just a sender; this one also gets the key by reference, so that
  // E_GPSKeyUp can clear it.
  E_GPS->OnKeyUp = [this](TComponent* sender, std::uint16_t& key, TShiftState shift) {
    E_GPSKeyUp(sender, key, shift);
  };
  CB_GPS->OnClick = Notify(&TF_ZEL1::CB_GPSClick);
  CB_Sontop->OnClick = Notify(&TF_ZEL1::CB_SontopClick);

  for (TRadioButton* coupling : {RB_Cpar, RB_Cdiv, RB_CserU, RB_CserL}) {
    coupling->OnClick = Notify(&TF_ZEL1::RB_CparClick);
  }
  RB_Csep->OnClick = Notify(&TF_ZEL1::RB_CsepClick);
  E_Freq0->OnChange = Notify(&TF_ZEL1::E_Freq0Change);
  E_Freq1->OnChange = Notify(&TF_ZEL1::E_Freq0Change);
  CB_Locked->OnClick = Notify(&TF_ZEL1::CB_LockedClick);
  CB_USB1->OnClick = Notify(&TF_ZEL1::CB_USB1Click);
  CB_USB2->OnClick = Notify(&TF_ZEL1::CB_USB1Click);
  CB_LAN1->OnClick = Notify(&TF_ZEL1::CB_LAN1Click);
  CB_LAN2->OnClick = Notify(&TF_ZEL1::CB_LAN1Click);
  C_USB1->OnChange = Notify(&TF_ZEL1::C_USB1Change);
  C_USB2->OnChange = Notify(&TF_ZEL1::C_USB2Change);
  C_LAN1->OnChange = Notify(&TF_ZEL1::C_LAN1Change);
  C_LAN2->OnChange = Notify(&TF_ZEL1::C_LAN2Change);
  // Editing the clock only turns the field yellow; the command goes out through B_CLKSetClick, so
  // intermediate values while typing are not sent.
  SB_CLK->OnChange = Notify(&TF_ZEL1::SB_CLKChange);
  B_CLKSet->OnClick = Notify(&TF_ZEL1::B_CLKSetClick);
  B_Set->OnClick = Notify(&TF_ZEL1::B_SetClick);
  B_Conn->OnClick = Notify(&TF_ZEL1::B_ConnClick);
  B_Update->OnClick = Notify(&TF_ZEL1::B_UpdateClick);
  B_CLRU->OnClick = Notify(&TF_ZEL1::B_CLRUClick);
  B_CLRL->OnClick = Notify(&TF_ZEL1::B_CLRLClick);

  Timer1->OnTimer = Notify(&TF_ZEL1::Timer1Timer);
  T_Update->OnTimer = Notify(&TF_ZEL1::T_UpdateTimer);
  Timer3->OnTimer = Notify(&TF_ZEL1::Timer3Timer);
  Timer2->OnTimer = Notify(&TF_ZEL1::Timer2Timer);
}

}  // namespace panel
