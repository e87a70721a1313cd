#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forms/backend.h"
#include "platform/forms/component.h"

// The platform's message-box function name is a macro on Windows.
#ifdef MessageBox
#undef MessageBox
#endif

namespace forms {

class TForm;

// The longest HandleMessage waits for a message.
inline constexpr std::uint32_t kMessageWaitBoundMs = 100;

// Message-box flags and answers, as the platform numbers them.
inline constexpr int kMbOk = 0;
inline constexpr int kIdOk = 1;

// The application object: owner of the top-level forms, the message pump of
// the window thread, and the queue of work posted to that thread.
class TApplication : public TComponent {
 public:
  TApplication();

  // Runs everything that is due now (posted work, due timers) and returns.
  void ProcessMessages();
  // Dispatches one message, waiting at most boundMs for one (never forever).
  bool HandleMessage(std::uint32_t boundMs = kMessageWaitBoundMs);
  // A modal loop of our own: a close asked for meanwhile waits for it to end.
  int MessageBox(const std::string& text, const std::string& caption, int flags = kMbOk);
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  void ResetTerminated() { terminated_ = false; }

  // Queues work for the window thread; safe from any thread.
  void Post(std::function<void()> work);

  // For backends: runs up to `max` posted items, each dispatched. Returns how many ran.
  std::size_t RunPostedWork(std::size_t max);
  std::size_t PostedCount() const;
  void DropPostedWork();
  // Runs a handler as the message loop does: a failure is reported, not passed on.
  void Dispatch(const std::function<void()>& handler);
  void HandleException(std::exception_ptr e);

  // The form whose modal loop runs innermost; input to other forms is refused.
  TForm* ModalForm() const { return modal_.empty() ? nullptr : modal_.back(); }

  Backend& backend() { return *backend_; }
  // Returns the previous backend. Install before any component exists.
  Backend* SetBackend(Backend* backend);

 private:
  friend class TForm;
  void PushModal(TForm* f) { modal_.push_back(f); }
  void PopModal() { modal_.pop_back(); }

  std::unique_ptr<Backend> default_;
  Backend* backend_;
  bool terminated_ = false;
  std::vector<TForm*> modal_;
  mutable std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
};

// The process's application object; it lives until the process ends.
TApplication& Application();

// The backend an application starts with.
std::unique_ptr<Backend> MakeDefaultBackend();

}  // namespace forms
