#pragma once
#include <cstdint>
#include <string>

// The LAN connect: checks the receiver's address, stops the LAN data tasks,
// connects through the connect task, probes for UDP, identifies the
// receiver over TCP and hands the link to a new TCP data task.
namespace rlink {

// The control window's side of the connect; TF_ZEL1::B_ConnClick gives
// its controls, tests give their own.
class LANConnectView {
 public:
  virtual ~LANConnectView() = default;
  virtual std::string AddressText() = 0;  // E_IP, as 8-bit text
  virtual std::string SerialText() = 0;   // E_LANSN
  // The link controls as at every connect's start: LAN unticked, transport
  // buttons disabled and unchecked.
  virtual void ClearLinkControls() = 0;
  // E_IP := "Error!".
  virtual void ShowAddressError() = 0;
  // The UDP probe was answered: RB_UDP enabled, checked unless RB_TCP is.
  virtual void OfferUDP() = 0;
  // The connect did not end in time: RB_TCP disabled.
  virtual void DisableTCP() = 0;
  // Identified: L_Firm shows the label, and the link controls come up.
  virtual void ShowLinkUp(const std::string& firmwareLabel) = 0;
};

// The whole connect, on the calling (window) thread.
void ConnectLAN(LANConnectView& view);

// "KXJ537B" followed by at most eight characters of the serial text.
std::string ReceiverHostName(const std::string& serialText);

// The address tried when the edit holds "DHCP" and the lookup fails
// ("192.168.1.10"); tests point it at a loopback address.
std::uint32_t DefaultReceiverAddress();
void SetDefaultReceiverAddress(std::uint32_t addr);

}  // namespace rlink
