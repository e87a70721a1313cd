#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/headless_backend.h"

namespace forms_test {

// Every forms test runs on its own headless backend and clock.
struct FormsTest : ::testing::Test {
  forms::HeadlessBackend backend;
  forms::ScopedBackend use{backend};
};

template <typename T>
using FormPtr = std::unique_ptr<T, forms::FreeComponent>;

template <typename T>
FormPtr<T> MakeForm() {
  return FormPtr<T>(forms::Create<T>(&forms::Application()));
}

// Handlers append "Name.Event" lines to a log.
struct EventLog {
  std::vector<std::string> lines;
  void Add(forms::TComponent* sender, const std::string& event) { lines.push_back(sender->Name() + "." + event); }
  forms::TNotifyEvent Note(const std::string& event) {
    return [this, event](forms::TComponent* s) { Add(s, event); };
  }
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

}  // namespace forms_test
