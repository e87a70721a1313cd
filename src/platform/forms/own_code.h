#pragma once
#include <cstdint>

// "We are inside our own code" on the window's thread, and the close that
// must wait for it to unwind.
//
// Every nested message loop, host notification and export run by the
// window's thread holds an OwnCode scope and ends at once when ClosePending().
// A close asked for inside a scope, or from another thread, is carried out on
// the window's thread as soon as the outermost scope has unwound. To join,
// e.g. a transfer that pumps messages:
//   plat::OwnCode inside;  for (...) { if (!plat::PumpInside()) return; }
namespace plat {

class OwnCode {
 public:
  OwnCode();
  ~OwnCode();
  OwnCode(const OwnCode&) = delete;
  OwnCode& operator=(const OwnCode&) = delete;
};

// The calling thread holds the control window from now on; or no thread does.
void SetWindowThread();
void ForgetWindowThread();
// The caller is the window's thread (or no window thread is known yet).
bool OnWindowThread();
// The window's thread is inside a scope right now (the caller being it).
bool InsideOwnCode();
bool ClosePending();

// One round of the window's messages inside a scope: what is due now, then
// one message (waiting a bounded time for it). False when a close arrived
// meanwhile: the caller leaves at once.
bool PumpInside();

// The close's work; it runs on the window's thread, outside every scope.
using CloseWork = void (*)();
// Runs `work` now when the caller is the window's thread outside every scope;
// otherwise it is held and posted to the window's thread. True when it ran.
bool RequestClose(CloseWork work);
// Runs a held close when the caller may (the window's thread, outside every scope).
void RunPendingClose();
// Waits at most ms for a held close to be carried out; true when none is held.
bool AwaitPendingClose(std::uint32_t ms);
// Forgets a held close and the window's thread (the close ran another way, or tests).
void ResetOwnCode();

}  // namespace plat
