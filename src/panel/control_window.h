#pragma once
#include <cstdint>
#include <vector>

#include "platform/forms/forms.h"

namespace panel {

// Where a USB open and identify ended: failures say whether a device handle
// had been opened, so that the caller knows what to close.
enum class USBOpenResult { Identified, FailedBeforeOpen, FailedAfterOpen };

// The control window "KXJ537 Control". Controls, handlers and helpers are
// public: the exports, the link code and the dialogs reach them directly.
// Create with forms::Create<TF_ZEL1>(owner), which runs FormCreate (restores
// the settings file); Free() runs FormDestroy (saves it).
class TF_ZEL1 : public forms::TForm {
 public:
  // The member initialisers below run before this body, in order of declaration. A parent must
  // therefore stay above its children: GB_USB, for example, above CB_USB, which is handed GB_USB
  // as its parent.
  explicit TF_ZEL1(forms::TComponent* owner);

  // Panels, parents first; Panel1 is the "Advanced" part right of the others.
  forms::TPanel* P_CH1 = Make<forms::TPanel>("P_CH1", this);
  forms::TPanel* P_CH2 = Make<forms::TPanel>("P_CH2", this);
  forms::TPanel* P_CTRL = Make<forms::TPanel>("P_CTRL", this);
  forms::TPanel* Panel1 = Make<forms::TPanel>("Panel1", this);

  // Channel 1.
  forms::TLabel* Label4 = Make<forms::TLabel>("Label4", P_CH1);
  forms::TRadioButton* RB_VHF1 = Make<forms::TRadioButton>("RB_VHF1", P_CH1);
  forms::TRadioButton* RB_HF1 = Make<forms::TRadioButton>("RB_HF1", P_CH1);
  forms::TCheckBox* CB_PreAmp = Make<forms::TCheckBox>("CB_PreAmp", P_CH1);
  forms::TLabel* Label7 = Make<forms::TLabel>("Label7", P_CH1);
  forms::TShape* S_CH1 = Make<forms::TShape>("S_CH1", P_CH1);
  forms::TLabel* Label5 = Make<forms::TLabel>("Label5", P_CH1);
  forms::TComboBox* C_Ant1 = Make<forms::TComboBox>("C_Ant1", P_CH1);
  forms::TSpeedButton* B_Through1 = Make<forms::TSpeedButton>("B_Through1", P_CH1);
  forms::TLabel* Label1 = Make<forms::TLabel>("Label1", P_CH1);
  // The slider itself is not in the settings file. RestoreSettings derives its position from the
  // number in L_Att1 plus 7, so a restored 10 puts it at 17.
  forms::TScrollBar* TB_Att1 = Make<forms::TScrollBar>("TB_Att1", P_CH1);
  // More than a display: this caption is the stored form of the attenuation. If it is not a whole
  // number, the restore ends there and the controls after it in the file are not read.
  forms::TLabel* L_Att1 = Make<forms::TLabel>("L_Att1", P_CH1);
  forms::TLabel* Label8 = Make<forms::TLabel>("Label8", P_CH1);
  forms::TLabel* L_TB1 = Make<forms::TLabel>("L_TB1", P_CH1);
  // Rebuilt on restore from L_Pos1, with the selected item of C_Ant1 deciding whether the number
  // is scaled, so the antenna has to be restored first.
  forms::TScrollBar* TB_Pos1 = Make<forms::TScrollBar>("TB_Pos1", P_CH1);
  forms::TLabel* L_Pos1 = Make<forms::TLabel>("L_Pos1", P_CH1);
  forms::TLabel* L_P1 = Make<forms::TLabel>("L_P1", P_CH1);

  // Channel 2.
  forms::TLabel* Label10 = Make<forms::TLabel>("Label10", P_CH2);
  forms::TRadioButton* RB_C1 = Make<forms::TRadioButton>("RB_C1", P_CH2);
  forms::TRadioButton* RB_HF2 = Make<forms::TRadioButton>("RB_HF2", P_CH2);
  forms::TSpeedButton* B_Div = Make<forms::TSpeedButton>("B_Div", P_CH2);
  forms::TLabel* Label13 = Make<forms::TLabel>("Label13", P_CH2);
  forms::TShape* S_CH2 = Make<forms::TShape>("S_CH2", P_CH2);
  forms::TLabel* Label11 = Make<forms::TLabel>("Label11", P_CH2);
  forms::TComboBox* C_Ant2 = Make<forms::TComboBox>("C_Ant2", P_CH2);
  forms::TSpeedButton* B_Through2 = Make<forms::TSpeedButton>("B_Through2", P_CH2);
  forms::TLabel* Label3 = Make<forms::TLabel>("Label3", P_CH2);
  forms::TScrollBar* TB_Att2 = Make<forms::TScrollBar>("TB_Att2", P_CH2);
  forms::TLabel* L_Att2 = Make<forms::TLabel>("L_Att2", P_CH2);
  forms::TLabel* Label15 = Make<forms::TLabel>("Label15", P_CH2);
  forms::TLabel* L_TB2 = Make<forms::TLabel>("L_TB2", P_CH2);
  forms::TScrollBar* TB_Pos2 = Make<forms::TScrollBar>("TB_Pos2", P_CH2);
  forms::TLabel* L_Pos2 = Make<forms::TLabel>("L_Pos2", P_CH2);
  forms::TLabel* L_P2 = Make<forms::TLabel>("L_P2", P_CH2);

  // Status and links.
  forms::TLabel* Label6 = Make<forms::TLabel>("Label6", P_CTRL);
  forms::TLabel* L_Firm = Make<forms::TLabel>("L_Firm", P_CTRL);
  forms::TLabel* Label17 = Make<forms::TLabel>("Label17", P_CTRL);
  // The caption ends the name of the settings file, so it must hold the same text when FormCreate
  // restores and when FormDestroy saves; a change in between would write a different file.
  forms::TLabel* L_Ver = Make<forms::TLabel>("L_Ver", P_CTRL);
  forms::TGroupBox* GB_USB = Make<forms::TGroupBox>("GB_USB", P_CTRL);
  forms::TRadioButton* CB_USB = Make<forms::TRadioButton>("CB_USB", GB_USB);
  forms::TGroupBox* GB_LAN = Make<forms::TGroupBox>("GB_LAN", P_CTRL);
  forms::TRadioButton* CB_LAN = Make<forms::TRadioButton>("CB_LAN", GB_LAN);
  forms::TLabel* L_BitsU = Make<forms::TLabel>("L_BitsU", P_CTRL);
  forms::TEdit* E_USB = Make<forms::TEdit>("E_USB", P_CTRL);
  forms::TLabel* Label20 = Make<forms::TLabel>("Label20", P_CTRL);
  forms::TLabel* L_BitsL = Make<forms::TLabel>("L_BitsL", P_CTRL);
  forms::TEdit* E_LAN = Make<forms::TEdit>("E_LAN", P_CTRL);
  forms::TLabel* Label9 = Make<forms::TLabel>("Label9", P_CTRL);
  forms::TEdit* E_GPS = Make<forms::TEdit>("E_GPS", P_CTRL);
  forms::TLabel* Label14 = Make<forms::TLabel>("Label14", P_CTRL);
  // FormCreate looks at this box after the restore, so that the stored tick decides whether E_GPS
  // starts enabled: ticked means disabled.
  forms::TCheckBox* CB_GPS = Make<forms::TCheckBox>("CB_GPS", P_CTRL);
  forms::TLabel* Label12 = Make<forms::TLabel>("Label12", P_CTRL);
  forms::TEdit* E_Temp = Make<forms::TEdit>("E_Temp", P_CTRL);
  forms::TLabel* Label16 = Make<forms::TLabel>("Label16", P_CTRL);
  forms::TCheckBox* CB_Sontop = Make<forms::TCheckBox>("CB_Sontop", P_CTRL);
  forms::TButton* B_Adv = Make<forms::TButton>("B_Adv", P_CTRL);

  // "Advanced": coupling.
  forms::TLabel* Label24 = Make<forms::TLabel>("Label24", Panel1);
  // CouplingModeByte does not read this button. Its value 1 is what remains when none of the other
  // four is checked, so a new coupling mode needs its own test there.
  forms::TRadioButton* RB_Cpar = Make<forms::TRadioButton>("RB_Cpar", Panel1);
  forms::TRadioButton* RB_Cdiv = Make<forms::TRadioButton>("RB_Cdiv", Panel1);
  forms::TRadioButton* RB_CserU = Make<forms::TRadioButton>("RB_CserU", Panel1);
  forms::TRadioButton* RB_CserL = Make<forms::TRadioButton>("RB_CserL", Panel1);
  // This choice also gives channel 2 its own frequency: only then does an entry in E_Freq1 reach
  // the receiver, and only then does unlocking enable that edit.
  forms::TRadioButton* RB_Csep = Make<forms::TRadioButton>("RB_Csep", Panel1);
  // Tuning.
  forms::TLabel* Label21 = Make<forms::TLabel>("Label21", Panel1);
  forms::TLabel* Label22 = Make<forms::TLabel>("Label22", Panel1);
  // E_Freq0Change keeps only the digits of the text and writes them back grouped, so 7100000
  // becomes 7.100.000. If the digits do not convert to a 32-bit integer, nothing is rewritten or
  // sent.
  forms::TEdit* E_Freq0 = Make<forms::TEdit>("E_Freq0", Panel1);
  forms::TLabel* Label2 = Make<forms::TLabel>("Label2", Panel1);
  forms::TLabel* Label23 = Make<forms::TLabel>("Label23", Panel1);
  // E_Freq0Change serves this edit too and recognises it by comparing the sender.
  forms::TEdit* E_Freq1 = Make<forms::TEdit>("E_Freq1", Panel1);
  forms::TLabel* Label18 = Make<forms::TLabel>("Label18", Panel1);
  forms::TCheckBox* CB_Locked = Make<forms::TCheckBox>("CB_Locked", Panel1);
  // Outputs and decimation.
  forms::TCheckBox* CB_USB1 = Make<forms::TCheckBox>("CB_USB1", Panel1);
  forms::TComboBox* C_USB1 = Make<forms::TComboBox>("C_USB1", Panel1);
  forms::TCheckBox* CB_LAN1 = Make<forms::TCheckBox>("CB_LAN1", Panel1);
  forms::TComboBox* C_LAN1 = Make<forms::TComboBox>("C_LAN1", Panel1);
  forms::TCheckBox* CB_USB2 = Make<forms::TCheckBox>("CB_USB2", Panel1);
  forms::TComboBox* C_USB2 = Make<forms::TComboBox>("C_USB2", Panel1);
  forms::TCheckBox* CB_LAN2 = Make<forms::TCheckBox>("CB_LAN2", Panel1);
  forms::TComboBox* C_LAN2 = Make<forms::TComboBox>("C_LAN2", Panel1);
  // Clock.
  forms::TLabel* Label19 = Make<forms::TLabel>("Label19", Panel1);
  forms::TSpinEdit* SB_CLK = Make<forms::TSpinEdit>("SB_CLK", Panel1);
  forms::TLabel* Label25 = Make<forms::TLabel>("Label25", Panel1);
  forms::TButton* B_CLKSet = Make<forms::TButton>("B_CLKSet", Panel1);
  // Receiver address and LAN transport.
  forms::TLabel* Label26 = Make<forms::TLabel>("Label26", Panel1);
  forms::TEdit* E_IP = Make<forms::TEdit>("E_IP", Panel1);
  forms::TButton* B_Set = Make<forms::TButton>("B_Set", Panel1);
  forms::TLabel* Label27 = Make<forms::TLabel>("Label27", Panel1);
  forms::TEdit* E_LANSN = Make<forms::TEdit>("E_LANSN", Panel1);
  forms::TButton* B_Conn = Make<forms::TButton>("B_Conn", Panel1);
  forms::TGroupBox* RG_LAN = Make<forms::TGroupBox>("RG_LAN", Panel1);
  forms::TRadioButton* RB_TCP = Make<forms::TRadioButton>("RB_TCP", RG_LAN);
  forms::TRadioButton* RB_UDP = Make<forms::TRadioButton>("RB_UDP", RG_LAN);
  forms::TButton* B_Update = Make<forms::TButton>("B_Update", Panel1);
  // Counters.
  forms::TLabel* Label31 = Make<forms::TLabel>("Label31", Panel1);
  forms::TLabel* Label32 = Make<forms::TLabel>("Label32", Panel1);
  forms::TLabel* L_Packets = Make<forms::TLabel>("L_Packets", Panel1);
  forms::TLabel* L_Lost = Make<forms::TLabel>("L_Lost", Panel1);
  forms::TButton* B_CLRU = Make<forms::TButton>("B_CLRU", Panel1);
  forms::TLabel* L_LAN_Packets = Make<forms::TLabel>("L_LAN_Packets", Panel1);
  forms::TLabel* L_LAN_Lost = Make<forms::TLabel>("L_LAN_Lost", Panel1);
  forms::TButton* B_CLRL = Make<forms::TButton>("B_CLRL", Panel1);

  // Sends the slider and mix commands held back while a queue was full.
  forms::TTimer* Timer1 = Make<forms::TTimer>("Timer1");
  // The status tick: counters, temperature, overload and GPS on display.
  forms::TTimer* T_Update = Make<forms::TTimer>("T_Update");
  // Ends a host notification's wait for its read-back when the host never reads.
  forms::TTimer* Timer3 = Make<forms::TTimer>("Timer3");
  // The USB watchdog: reopens the device when the stream has stalled.
  forms::TTimer* Timer2 = Make<forms::TTimer>("Timer2");

  // Life of the window and its settings file.
  void FormCreate(forms::TComponent* sender);
  // Saves before it frees the two dialogs, because E_Mag and E_Phase belong to F_Coord: with
  // F_Coord gone, the saved list would end before them.
  void FormDestroy(forms::TComponent* sender);

  // Front end, antennas, attenuators and positions.
  // Shared by the four input buttons (RB_VHF1, RB_HF1, RB_C1, RB_HF2): the
  // inputs of both channels, sent as the front-end word.
  void RB_VHF1Click(forms::TComponent* sender);
  void CB_PreAmpClick(forms::TComponent* sender);
  void C_Ant1Change(forms::TComponent* sender);
  void C_Ant2Change(forms::TComponent* sender);
  // Shared by both through buttons (Sender says which channel): the antenna
  // tuner put through, or tuned again once released.
  void B_Through1Click(forms::TComponent* sender);
  void B_DivClick(forms::TComponent* sender);
  // Shared by the four sliders (Sender is the slider): its attenuator or
  // position register, one command per hold-off.
  void TB_Pos1Change(forms::TComponent* sender);
  void Timer1Timer(forms::TComponent* sender);
  void SendFrontEndConfig();
  void SendAntennaTune(int channelMask, bool force, std::int64_t freq);
  // Commands held back by the slider hold-off or a full queue; Timer1 sends
  // the latest of each once there is room.
  struct HeldSlider {
    forms::TScrollBar* bar;
    int position;
  };
  std::vector<HeldSlider> heldSliders;
  bool mixHeld = false;
  void HoldSlider(forms::TScrollBar* bar, int position);

  // Coupling, mix weight, clock, GPS correction and receiver address.
  // Shared by the coupling buttons but RB_Csep: the coupling mode, and what
  // channel 2's inputs, slider and streams may do under it.
  void RB_CparClick(forms::TComponent* sender);
  void RB_CsepClick(forms::TComponent* sender);
  void CB_SontopClick(forms::TComponent* sender);
  void SB_CLKChange(forms::TComponent* sender);
  void B_CLKSetClick(forms::TComponent* sender);
  void CB_GPSClick(forms::TComponent* sender);
  void E_GPSExit(forms::TComponent* sender);
  void E_GPSKeyUp(forms::TComponent* sender, std::uint16_t& key, forms::TShiftState shift);
  void B_SetClick(forms::TComponent* sender);
  void SendMixCommand();
  void SendCouplingMode();

  // Stream format per link and host-slot routing.
  // Shared by the two output boxes of a link (CB_USB1 and CB_USB2, CB_LAN1 and
  // CB_LAN2): that link's stream format again, and the other's while it streams.
  void CB_USB1Click(forms::TComponent* sender);
  void CB_LAN1Click(forms::TComponent* sender);
  void C_USB1Change(forms::TComponent* sender);
  void C_USB2Change(forms::TComponent* sender);
  void C_LAN1Change(forms::TComponent* sender);
  void C_LAN2Change(forms::TComponent* sender);
  void L_BitsUDblClick(forms::TComponent* sender);
  void L_BitsLDblClick(forms::TComponent* sender);
  // Packs the ticked outputs in the order USB1, LAN1, USB2, LAN2 into the four host slots and
  // fills the rest with the last one. With only CB_LAN1 and CB_USB2 ticked, slot 0 gets channel 1
  // over LAN and slots 1 to 3 get channel 2 over USB. With none ticked, all four get 0.
  void UpdateCallbackSources();
  void ApplyUSBStreamFormat();
  void ApplyLANStreamFormat();

  // Frequency entry, lock and host notifications.
  // Shared by both frequency edits (Sender is the edit): the frequency sent
  // to the receiver and told to the host.
  void E_Freq0Change(forms::TComponent* sender);
  // Disables both frequency edits on locking and tells the host either way. Unlocking brings
  // E_Freq1 back only in "Separate", since channel 2 otherwise follows channel 1.
  void CB_LockedClick(forms::TComponent* sender);
  void Timer3Timer(forms::TComponent* sender);

  // Status display and view.
  void T_UpdateTimer(forms::TComponent* sender);
  void B_AdvClick(forms::TComponent* sender);
  void B_UpdateClick(forms::TComponent* sender);
  void B_CLRLClick(forms::TComponent* sender);

  // USB and LAN links.
  void B_CLRUClick(forms::TComponent* sender);
  void Timer2Timer(forms::TComponent* sender);
  void B_ConnClick(forms::TComponent* sender);
  USBOpenResult OpenUSBReceiver(int budget, bool strictFlush);

  // The window's settings sent again, in the receiver's order: all of them
  // after the first open's links; after "Clear" identified the receiver on
  // USB, what the USB link needs (the mix weight among them, no LAN format,
  // no coupling).
  enum class SettingsPush { FirstOpen, USBReopen };
  void PushSettings(SettingsPush which);

 private:
  void SetFormValues();
  void WireHandlers();
  // Sets positions and sizes from one table, so a control added above also needs a row there.
  void LayOut();
  // Turns a member function into an event for this window. It fits only handlers that take just
  // the sender, so E_GPSKeyUp, with its key and shift parameters, cannot go through it.
  forms::TNotifyEvent Notify(void (TF_ZEL1::*handler)(forms::TComponent*));
};

}  // namespace panel
