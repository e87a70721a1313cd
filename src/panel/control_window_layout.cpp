/*
 * Places the window's controls from one compile-time table, then sets the size of the client area.
 * Each row holds a control's name and its bounds in the coordinates of its parent, so moving a
 * panel or group box carries its children along while their rows stay as they are. The names are
 * the strings the class passes to Make, so a control renamed there needs the same change in its
 * row. The timers have no row, since they take up no place on screen.
 */
#include "platform/forms/control_bounds.h"
#include "panel/control_window.h"

namespace panel {
namespace {

// Left, top, width, height within the parent. The three panels fill the
// 698-wide client area; Panel1 lies beyond it, seen only in the wide view.
// Each panel has four rows: a title row, then rows 26, 52 and 78 high up.
constexpr forms::ControlBounds kLayout[] = {
    {"P_CH1", 0, 1, 212, 105},
    {"P_CH2", 212, 1, 213, 105},
    {"P_CTRL", 425, 1, 273, 105},
    {"Panel1", 698, 1, 692, 105},

    // Channel 1.
    {"Label4", 4, 4, 30, 13},
    {"RB_VHF1", 38, 2, 46, 17},
    {"RB_HF1", 86, 2, 44, 17},
    {"CB_PreAmp", 132, 2, 64, 17},
    {"Label5", 4, 29, 30, 13},
    {"C_Ant1", 38, 26, 80, 21},
    {"B_Through1", 122, 26, 46, 21},
    {"Label7", 174, 30, 18, 13},
    {"S_CH1", 194, 30, 13, 13},
    {"Label1", 4, 55, 30, 13},
    {"TB_Att1", 38, 53, 120, 17},
    {"L_Att1", 162, 55, 24, 13},
    {"Label8", 188, 55, 20, 13},
    {"L_TB1", 4, 81, 30, 13},
    {"TB_Pos1", 38, 79, 120, 17},
    {"L_Pos1", 162, 81, 24, 13},
    {"L_P1", 188, 81, 20, 13},

    // Channel 2.
    {"Label10", 4, 4, 30, 13},
    {"RB_C1", 38, 2, 46, 17},
    {"RB_HF2", 86, 2, 44, 17},
    {"B_Div", 132, 1, 58, 19},
    {"Label11", 4, 29, 30, 13},
    {"C_Ant2", 38, 26, 80, 21},
    {"B_Through2", 122, 26, 46, 21},
    {"Label13", 174, 30, 18, 13},
    {"S_CH2", 194, 30, 13, 13},
    {"Label3", 4, 55, 30, 13},
    {"TB_Att2", 38, 53, 120, 17},
    {"L_Att2", 162, 55, 24, 13},
    {"Label15", 188, 55, 20, 13},
    {"L_TB2", 4, 81, 30, 13},
    {"TB_Pos2", 38, 79, 120, 17},
    {"L_Pos2", 162, 81, 24, 13},
    {"L_P2", 188, 81, 20, 13},

    // Status and links: links on the left, GPS, temperature and view on the right.
    {"Label6", 4, 4, 30, 13},
    {"L_Firm", 36, 4, 132, 13},
    {"Label17", 172, 4, 58, 13},
    {"L_Ver", 232, 4, 36, 13},
    {"GB_USB", 4, 20, 54, 38},
    {"CB_USB", 6, 14, 44, 17},
    {"GB_LAN", 4, 62, 54, 38},
    {"CB_LAN", 6, 14, 44, 17},
    {"L_BitsU", 62, 36, 16, 13},
    {"E_USB", 80, 32, 52, 21},
    {"Label20", 88, 58, 36, 13},
    {"L_BitsL", 62, 78, 16, 13},
    {"E_LAN", 80, 74, 52, 21},
    {"Label9", 138, 24, 24, 13},
    {"E_GPS", 164, 20, 60, 21},
    {"Label14", 226, 24, 16, 13},
    {"CB_GPS", 244, 22, 15, 17},
    {"Label12", 138, 50, 32, 13},
    {"E_Temp", 174, 46, 36, 21},
    {"Label16", 212, 50, 18, 13},
    {"CB_Sontop", 138, 78, 64, 17},
    {"B_Adv", 206, 74, 62, 25},

    // "Advanced", in columns: coupling, tuning, outputs and clock, address, counters.
    {"Label24", 4, 2, 80, 13},
    {"RB_Cpar", 4, 18, 82, 17},
    {"RB_Cdiv", 4, 35, 82, 17},
    {"RB_CserU", 4, 52, 82, 17},
    {"RB_CserL", 4, 69, 82, 17},
    {"RB_Csep", 4, 86, 82, 17},

    {"Label21", 90, 2, 40, 13},
    {"Label22", 90, 24, 30, 13},
    {"E_Freq0", 122, 20, 84, 21},
    {"Label2", 208, 24, 16, 13},
    {"Label23", 90, 50, 30, 13},
    {"E_Freq1", 122, 46, 84, 21},
    {"Label18", 208, 50, 16, 13},
    {"CB_Locked", 122, 76, 64, 17},

    {"CB_USB1", 228, 22, 48, 17},
    {"C_USB1", 278, 20, 42, 21},
    {"CB_LAN1", 324, 22, 48, 17},
    {"C_LAN1", 374, 20, 42, 21},
    {"CB_USB2", 228, 48, 48, 17},
    {"C_USB2", 278, 46, 42, 21},
    {"CB_LAN2", 324, 48, 48, 17},
    {"C_LAN2", 374, 46, 42, 21},
    {"Label19", 228, 78, 24, 13},
    {"SB_CLK", 254, 74, 52, 21},
    {"Label25", 308, 78, 24, 13},
    {"B_CLKSet", 336, 73, 40, 23},

    {"Label26", 422, 4, 60, 13},
    {"E_IP", 422, 18, 106, 21},
    {"B_Set", 531, 17, 40, 23},
    {"Label27", 422, 48, 24, 13},
    {"E_LANSN", 448, 44, 80, 21},
    {"B_Conn", 531, 43, 58, 23},
    {"RG_LAN", 422, 66, 106, 36},
    {"RB_TCP", 6, 14, 44, 17},
    {"RB_UDP", 54, 14, 46, 17},
    {"B_Update", 531, 72, 58, 25},

    {"Label31", 594, 4, 60, 13},
    {"Label32", 656, 4, 34, 13},
    {"L_Packets", 594, 20, 60, 13},
    {"L_Lost", 656, 20, 34, 13},
    {"B_CLRU", 644, 36, 46, 23},
    {"L_LAN_Packets", 594, 64, 60, 13},
    {"L_LAN_Lost", 656, 64, 34, 13},
    {"B_CLRL", 644, 80, 46, 23},
};

}  // namespace

void TF_ZEL1::LayOut() {
  // Offsets add up through the parents: by the table, RB_UDP starts 698 + 422 + 54 = 1174 from the
  // client area's left edge, by way of Panel1 and RG_LAN.
  forms::ApplyBounds(*this, kLayout);
  // The same 698 is Panel1's left in kLayout, so the "Advanced" part starts exactly where the
  // client area ends. If one of the first three panels changes width, the lefts of the panels
  // after it and this number must change with it. Showing Panel1 whole takes 698 + 692 = 1390.
  SetClientWidth(698);
  // The panels start at 1 and are 105 high, so they end at 106, which leaves one free pixel row
  // below them to match the one above.
  SetClientHeight(107);
}

}  // namespace panel
