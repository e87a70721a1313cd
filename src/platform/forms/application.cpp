/*
 * Keeps the single application object, which passes message handling to an exchangeable backend
 * and owns a locked queue of posted work. Post appends an item and wakes the backend;
 * RunPostedWork takes items off in order and runs each through Dispatch, which turns an exception
 * into a trace entry and a backend message.
 */
#include "platform/forms/application.h"

#include "platform/forms/own_code.h"
#include "platform/trace.h"

namespace forms {

TApplication::TApplication() : TComponent(nullptr), default_(MakeDefaultBackend()), backend_(default_.get()) {}

TApplication& Application() {
  // Never destroyed: nothing runs at process exit or under the loader lock.
  static TApplication* app = new TApplication();
  return *app;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  plat::OwnCode inside;
  return backend().ShowMessageBox(text, caption, flags);
}

void TApplication::ProcessMessages() { backend().ProcessMessages(); }

bool TApplication::HandleMessage(std::uint32_t boundMs) { return backend().HandleMessage(boundMs); }

void TApplication::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lk(postedLock_);
    posted_.push_back(std::move(work));
  }
  // Called after the lock is released, so a backend that reacts at once finds the item queued and
  // the mutex free.
  backend().WakeUp();
}

std::size_t TApplication::RunPostedWork(std::size_t max) {
  std::size_t ran = 0;
  // Each item leaves the queue before it runs without the lock, so it may post more work. The
  // bound keeps such items from prolonging the loop forever.
  while (ran < max) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lk(postedLock_);
      if (posted_.empty()) break;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    ++ran;
    Dispatch(work);
  }
  return ran;
}

std::size_t TApplication::PostedCount() const {
  std::lock_guard<std::mutex> lk(postedLock_);
  return posted_.size();
}

void TApplication::DropPostedWork() {
  std::lock_guard<std::mutex> lk(postedLock_);
  posted_.clear();
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::HandleException(std::exception_ptr e) {
  std::string message = "Unknown failure";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    message = x.what();
  } catch (...) {
  }
  plat::Trace(__FILE_NAME__, __func__, message.c_str());
  backend().ShowException(message);
}

// Null selects the default backend; the returned pointer lets the caller restore the former one.
Backend* TApplication::SetBackend(Backend* backend) {
  Backend* previous = backend_;
  backend_ = backend ? backend : default_.get();
  return previous;
}

ScopedBackend::ScopedBackend(Backend& backend) : previous_(Application().SetBackend(&backend)) {
  Application().DropPostedWork();
}

ScopedBackend::~ScopedBackend() {
  // Emptied before the switch back, so work posted under this backend does not run under the
  // previous one.
  Application().DropPostedWork();
  Application().SetBackend(previous_);
}

}  // namespace forms
