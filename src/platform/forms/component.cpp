/*
 * Keeps the tree of owned components and reports their lives to the backend. Load reports an owner
 * before the components it owns; destruction takes the owned ones first and then reports the
 * owner. The destroying_ flag stops a second Free and silences further changes.
 */
#include "platform/forms/component.h"

#include <algorithm>

#include "platform/forms/application.h"

namespace forms {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  DestroyComponents();
  // Pairs with Created: a component that never loaded was not announced to the backend.
  if (loaded_) Application().backend().Destroying(*this);
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* c : components_) {
    if (c->name_ == name) return c;
  }
  return nullptr;
}

void TComponent::Free() {
  if (destroying_) return;
  // Set before BeforeDestruction, so that a Free called from there returns at once.
  destroying_ = true;
  BeforeDestruction();
  DestroyComponents();
  delete this;
}

void TComponent::RemoveComponent(TComponent* c) {
  if (!c || c->owner_ != this) return;
  components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
  c->owner_ = nullptr;
}

void TComponent::AfterConstruction() { Load(); }

void TComponent::Load() {
  if (loaded_) return;
  loaded_ = true;
  Application().backend().Created(*this);
  // By index: a component made while loading joins the list.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (!components_[i]->loaded_) components_[i]->AfterConstruction();
  }
}

void TComponent::DestroyComponents() {
  // The list is read afresh each time round, since freeing one component may remove others; the
  // newest goes first.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    if (c->destroying_) {
      // Already on its way out further up the stack: let it go unowned.
      components_.pop_back();
      c->owner_ = nullptr;
      continue;
    }
    c->Free();
  }
}

void TComponent::Changed(Prop p) {
  if (loaded_ && !destroying_) Application().backend().Changed(*this, p);
}

}  // namespace forms
