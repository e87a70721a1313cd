#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/forms/backend.h"

namespace forms {

class TControl;

// A named component that owns the components made with it as owner and
// destroys them with itself, the last made first.
//
// Destroy components with Free(): a form runs its OnDestroy there, while its
// derived part is still whole. A plain delete skips that.
class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t tag) { tag_ = tag; }
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int i) const { return components_.at(static_cast<std::size_t>(i)); }
  TComponent* FindComponent(std::string_view name) const;

  void Free();
  // Gives up ownership of c, which then lives on by itself until freed.
  void RemoveComponent(TComponent* c);

  // Makes an owned component: named, placed on `parent` when it is a control.
  // Members of a form class are made this way, parents before children.
  template <typename T>
  T* Make(std::string name, TControl* parent = nullptr);

  // Ends construction: the backend learns of this component and of the owned
  // ones made so far. Create() calls it; so does Make() once the owner is loaded.
  virtual void AfterConstruction();
  bool IsLoaded() const { return loaded_; }
  // While a component is being read from a stored image, its changes (and
  // those of the components it owns) run no handler.
  bool Reading() const { return reading_ > 0 || (owner_ && owner_->reading_ > 0); }

 protected:
  // Runs before anything is destroyed.
  virtual void BeforeDestruction() {}
  void Changed(Prop p);
  // Runs a handler for a change made to this component. Values set while it
  // is being constructed are its design values: they run no handler.
  template <typename Handler, typename... Args>
  void Raise(const Handler& handler, Args&&... args) {
    if (loaded_ && !Reading() && handler) handler(std::forward<Args>(args)...);
  }

 private:
  void Load();
  void DestroyComponents();

  std::string name_;
  std::intptr_t tag_ = 0;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  bool loaded_ = false;
  bool destroying_ = false;
  int reading_ = 0;
  friend class ReadingScope;
};

// Marks a component as being read for the scope's life.
class ReadingScope {
 public:
  explicit ReadingScope(TComponent& c) : c_(c) { ++c_.reading_; }
  ~ReadingScope() { --c_.reading_; }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  TComponent& c_;
};

// Constructs a component with an owner (the constructor takes the owner
// first), then ends its construction: a form runs OnCreate before this returns.
template <typename T, typename... Args>
T* Create(TComponent* owner, Args&&... args) {
  T* c = new T(owner, std::forward<Args>(args)...);
  c->AfterConstruction();
  return c;
}

template <typename T>
T* TComponent::Make(std::string name, TControl* parent) {
  T* c = new T(this);
  c->SetName(std::move(name));
  if constexpr (std::is_base_of_v<TControl, T>) {
    if (parent) c->SetParent(parent);
  }
  if (loaded_) c->AfterConstruction();
  return c;
}

// Frees with Free(), for holding a component in a smart pointer.
struct FreeComponent {
  void operator()(TComponent* c) const {
    if (c) c->Free();
  }
};

}  // namespace forms
