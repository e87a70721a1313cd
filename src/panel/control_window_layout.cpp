/*
 * Places the widgets of the control window from a single table and gives the window its narrow
 * opening size. Each row names a control and its rectangle, and LayOut hands the whole table to
 * ApplyBounds before it sets the client area. As positions count from the parent, moving a panel
 * moves its contents without touching their rows: E_IP at 428 in Panel1 at 698 lands at 1126 in
 * the window, well outside the narrow view. The names must match those given to Make in the class.
 */
#include "panel/control_bounds.h"
#include "panel/control_window.h"

namespace panel {
namespace {

// Left, top, width, height within the parent. The three panels fill the
// 698-wide client area; Panel1 lies beyond it, seen only in the wide view.
// Each panel has four rows: a title row, then rows 26, 52 and 78 high up.
constexpr ControlBounds kLayout[] = {
    {"P_CH1", 0, 1, 232, 105},
    {"P_CH2", 232, 1, 233, 105},
    {"P_CTRL", 465, 1, 233, 105},
    {"Panel1", 698, 1, 692, 105},

    // Channel 1.
    {"Label4", 4, 4, 30, 13},
    {"RB_VHF1", 38, 2, 46, 17},
    {"RB_HF1", 86, 2, 44, 17},
    {"CB_PreAmp", 132, 2, 62, 17},
    {"Label7", 196, 4, 16, 13},
    {"S_CH1", 214, 4, 13, 13},
    {"Label5", 4, 29, 30, 13},
    {"C_Ant1", 38, 26, 80, 21},
    {"B_Through1", 122, 26, 46, 21},
    {"Label1", 4, 55, 30, 13},
    {"TB_Att1", 38, 53, 140, 17},
    {"L_Att1", 182, 55, 22, 13},
    {"Label8", 206, 55, 20, 13},
    {"L_TB1", 4, 81, 30, 13},
    {"TB_Pos1", 38, 79, 140, 17},
    {"L_Pos1", 182, 81, 22, 13},
    {"L_P1", 206, 81, 20, 13},

    // Channel 2.
    {"Label10", 4, 4, 30, 13},
    {"RB_C1", 38, 2, 46, 17},
    {"RB_HF2", 86, 2, 44, 17},
    {"B_Div", 132, 1, 58, 19},
    {"Label13", 196, 4, 16, 13},
    {"S_CH2", 214, 4, 13, 13},
    {"Label11", 4, 29, 30, 13},
    {"C_Ant2", 38, 26, 80, 21},
    {"B_Through2", 122, 26, 46, 21},
    {"Label3", 4, 55, 30, 13},
    {"TB_Att2", 38, 53, 140, 17},
    {"L_Att2", 182, 55, 22, 13},
    {"Label15", 206, 55, 20, 13},
    {"L_TB2", 4, 81, 30, 13},
    {"TB_Pos2", 38, 79, 140, 17},
    {"L_Pos2", 182, 81, 22, 13},
    {"L_P2", 206, 81, 20, 13},

    // Status and links: links on the left, GPS, temperature and view on the right.
    {"Label6", 4, 4, 28, 13},
    {"L_Firm", 34, 4, 96, 13},
    {"Label17", 134, 4, 54, 13},
    {"L_Ver", 190, 4, 38, 13},
    {"GB_USB", 4, 20, 54, 38},
    {"CB_USB", 6, 14, 44, 17},
    {"GB_LAN", 4, 62, 54, 38},
    {"CB_LAN", 6, 14, 44, 17},
    {"L_BitsU", 62, 36, 16, 13},
    {"E_USB", 80, 32, 42, 21},
    {"Label20", 80, 58, 40, 13},
    {"L_BitsL", 62, 78, 16, 13},
    {"E_LAN", 80, 74, 42, 21},
    {"Label9", 126, 24, 22, 13},
    {"E_GPS", 148, 20, 52, 21},
    {"Label14", 201, 24, 14, 13},
    {"CB_GPS", 216, 22, 15, 17},
    {"Label12", 126, 50, 26, 13},
    {"E_Temp", 154, 46, 34, 21},
    {"Label16", 190, 50, 16, 13},
    {"CB_Sontop", 126, 78, 50, 17},
    {"B_Adv", 178, 74, 52, 25},

    // "Advanced", in columns: coupling, tuning, outputs and clock, address, counters.
    {"Label24", 4, 2, 80, 13},
    {"RB_Cpar", 4, 18, 80, 17},
    {"RB_Cdiv", 4, 35, 80, 17},
    {"RB_CserU", 4, 52, 80, 17},
    {"RB_CserL", 4, 69, 80, 17},
    {"RB_Csep", 4, 86, 80, 17},

    {"Label21", 90, 2, 40, 13},
    {"Label22", 90, 24, 30, 13},
    {"E_Freq0", 122, 20, 84, 21},
    {"Label2", 208, 24, 16, 13},
    {"Label23", 90, 50, 30, 13},
    {"E_Freq1", 122, 46, 84, 21},
    {"Label18", 208, 50, 16, 13},
    {"CB_Locked", 122, 76, 64, 17},

    {"CB_USB1", 230, 22, 48, 17},
    {"C_USB1", 280, 20, 42, 21},
    {"CB_LAN1", 328, 22, 48, 17},
    {"C_LAN1", 378, 20, 42, 21},
    {"CB_USB2", 230, 48, 48, 17},
    {"C_USB2", 280, 46, 42, 21},
    {"CB_LAN2", 328, 48, 48, 17},
    {"C_LAN2", 378, 46, 42, 21},
    {"Label19", 230, 78, 24, 13},
    {"SB_CLK", 256, 74, 44, 21},
    {"Label25", 302, 78, 24, 13},
    {"B_CLKSet", 328, 73, 40, 23},

    {"Label26", 428, 4, 60, 13},
    {"E_IP", 428, 18, 96, 21},
    {"B_Set", 528, 17, 40, 23},
    {"Label27", 428, 48, 24, 13},
    {"E_LANSN", 454, 44, 70, 21},
    {"B_Conn", 528, 43, 56, 23},
    {"RG_LAN", 428, 66, 96, 36},
    {"RB_TCP", 6, 14, 40, 17},
    {"RB_UDP", 50, 14, 40, 17},
    {"B_Update", 528, 72, 56, 25},

    {"Label31", 590, 4, 50, 13},
    {"Label32", 642, 4, 46, 13},
    {"L_Packets", 590, 20, 50, 13},
    {"L_Lost", 642, 20, 46, 13},
    {"B_CLRU", 642, 36, 46, 23},
    {"L_LAN_Packets", 590, 64, 50, 13},
    {"L_LAN_Lost", 642, 64, 46, 13},
    {"B_CLRL", 642, 80, 46, 23},
};

}  // namespace

// Needs the controls to exist already, which holds from the start of the constructor body on,
// because the member initialisers create them. It changes geometry only; captions and values are
// not touched here.
void TF_ZEL1::LayOut() {
  ApplyBounds(*this, kLayout);
  // The widths of the first three panels add up to this: 232 + 233 + 233 = 698. A change to one of
  // them has to be carried into the left edges of the panels after it and into this number. Panel1
  // would need 698 + 692 = 1390 to show in full.
  SetClientWidth(698);
  // The panels start at 1 and are 105 high, so they end at 106 and one pixel stays free below
  // them.
  SetClientHeight(107);
}

}  // namespace panel
