#include "brindle/gui/view_registry.h"

#include <map>

#include "base/observer_list.h"

namespace {

// Function-local statics: made on first use, before any view registers, and
// destroyed at exit.
std::map<int, QWidget*>& Views() {
  static std::map<int, QWidget*> views;
  return views;
}

ObserverList<ViewRegistryObserver>& Observers() {
  static ObserverList<ViewRegistryObserver> observers;
  return observers;
}

}  // namespace

// static
QWidget* ViewRegistry::GetView(int id) {
  auto it = Views().find(id);
  return it == Views().end() ? nullptr : it->second;
}

// static
void ViewRegistry::AddObserver(ViewRegistryObserver* observer) {
  if (!observer || Observers().HasObserver(observer)) return;
  Observers().AddObserver(observer);
}

// static
void ViewRegistry::RemoveObserver(ViewRegistryObserver* observer) {
  Observers().RemoveObserver(observer);
}

// static
void ViewRegistry::Clear() { Views().clear(); }

// static
void ViewRegistry::Register(int id, QWidget* view) {
  Views()[id] = view;
  FOR_EACH_OBSERVER(ViewRegistryObserver, Observers(), OnViewRegistered(id, view));
}

// static
void ViewRegistry::Unregister(int id) {
  FOR_EACH_OBSERVER(ViewRegistryObserver, Observers(), OnViewRegistered(id, nullptr));
  Views().erase(id);
}

ScopedViewRegistration::ScopedViewRegistration(int id, QWidget* view) : id_(id), view_(view) {
  ViewRegistry::Register(id, view);
}

ScopedViewRegistration::~ScopedViewRegistration() { ViewRegistry::Unregister(id_); }
