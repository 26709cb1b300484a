#ifndef BRINDLE_GUI_VIEW_REGISTRY_H_
#define BRINDLE_GUI_VIEW_REGISTRY_H_

#include <map>

#include "base/basictypes.h"
#include "base/observer_list.h"

class QWidget;

// Told of every registration (id, view) and unregistration (id, null).
class ViewRegistryObserver {
 public:
  virtual void OnViewRegistered(int id, QWidget* view) = 0;

 protected:
  virtual ~ViewRegistryObserver() {}
};

// The main window's map from view id (brindle/gui/view_ids.h) to view,
// through which the hub and the controller learn of the window's parts as
// they come and go. The program root owns the one the program's views
// register with and hands it down (PageContext::views); it outlives every
// view and observer. UI thread only.
//
// A later registration under an id replaces the earlier one, and the
// destruction of either registration then removes the id. So when a window is
// replaced (re-login), the old window's views must be destroyed (not
// deleteLater'd) before the new window's views register.
class ViewRegistry {
 public:
  ViewRegistry();
  ~ViewRegistry();

  // The view registered under `id`, or null.
  QWidget* GetView(int id) const;

  // Adds the observer unless it is in the list already.
  void AddObserver(ViewRegistryObserver* observer);
  void RemoveObserver(ViewRegistryObserver* observer);

  // Empties the map (observers stay); done when the main UI starts.
  void Clear();

 private:
  friend class ScopedViewRegistration;

  void Register(int id, QWidget* view);
  void Unregister(int id);

  std::map<int, QWidget*> views_;
  ObserverList<ViewRegistryObserver> observers_;

  DISALLOW_COPY_AND_ASSIGN(ViewRegistry);
};

// Keeps a view registered in a registry for its own lifetime: a view creates
// and owns one. Without a registry (a view made outside a window, as in
// tests) nothing is registered.
class ScopedViewRegistration {
 public:
  // map[id] = view, then every observer gets (id, view).
  ScopedViewRegistration(ViewRegistry* registry, int id, QWidget* view);
  // Every observer gets (id, null), then the id is erased, whatever view it
  // holds at that moment.
  ~ScopedViewRegistration();

  int id() const { return id_; }
  QWidget* view() const { return view_; }

 private:
  ViewRegistry* registry_;
  int id_;
  QWidget* view_;

  DISALLOW_COPY_AND_ASSIGN(ScopedViewRegistration);
};

#endif  // BRINDLE_GUI_VIEW_REGISTRY_H_
