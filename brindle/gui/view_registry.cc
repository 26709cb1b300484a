/*
 * Maps ids to widgets and tells observers when a registration begins or ends;
 * ScopedViewRegistration ties both to its own lifetime.
 */
#include "brindle/gui/view_registry.h"

ViewRegistry::ViewRegistry() {}

ViewRegistry::~ViewRegistry() {}

QWidget* ViewRegistry::GetView(int id) const {
  auto it = views_.find(id);
  return it == views_.end() ? nullptr : it->second;
}

void ViewRegistry::AddObserver(ViewRegistryObserver* observer) {
  if (!observer || observers_.HasObserver(observer)) return;
  observers_.AddObserver(observer);
}

void ViewRegistry::RemoveObserver(ViewRegistryObserver* observer) {
  observers_.RemoveObserver(observer);
}

// Observers are not told of the entries dropped here.
void ViewRegistry::Clear() { views_.clear(); }

void ViewRegistry::Register(int id, QWidget* view) {
  views_[id] = view;
  FOR_EACH_OBSERVER(ViewRegistryObserver, observers_, OnViewRegistered(id, view));
}

void ViewRegistry::Unregister(int id) {
  // The entry is still in the map during this call, so an observer that asks GetView(id) gets the
  // old view, not null.
  FOR_EACH_OBSERVER(ViewRegistryObserver, observers_, OnViewRegistered(id, nullptr));
  views_.erase(id);
}

ScopedViewRegistration::ScopedViewRegistration(ViewRegistry* registry, int id, QWidget* view)
    : registry_(registry), id_(id), view_(view) {
  if (registry_) registry_->Register(id, view);
}

ScopedViewRegistration::~ScopedViewRegistration() {
  if (registry_) registry_->Unregister(id_);
}
