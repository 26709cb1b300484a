#ifndef BRINDLE_GUI_VIEW_REGISTRY_H_
#define BRINDLE_GUI_VIEW_REGISTRY_H_

#include "base/basictypes.h"

class QWidget;

// Told of every registration (id, view) and unregistration (id, null).
class ViewRegistryObserver {
 public:
  virtual void OnViewRegistered(int id, QWidget* view) = 0;

 protected:
  virtual ~ViewRegistryObserver() {}
};

// The process-wide map from view id (brindle/gui/view_ids.h) to view, through
// which the shell reaches views it holds no pointer to. UI thread only.
//
// A later registration under an id replaces the earlier one, and the
// destruction of either registration then removes the id. So when a window is
// replaced (re-login), the old window's views must be destroyed (not
// deleteLater'd) before the new window's views register.
class ViewRegistry {
 public:
  // The view registered under `id`, or null.
  static QWidget* GetView(int id);

  // Adds the observer unless it is in the list already.
  static void AddObserver(ViewRegistryObserver* observer);
  static void RemoveObserver(ViewRegistryObserver* observer);

  // Empties the map (observers stay); done when the main UI starts.
  static void Clear();

 private:
  friend class ScopedViewRegistration;

  static void Register(int id, QWidget* view);
  static void Unregister(int id);

  DISALLOW_IMPLICIT_CONSTRUCTORS(ViewRegistry);
};

// Keeps a view registered for its own lifetime: a view creates and owns one.
class ScopedViewRegistration {
 public:
  // map[id] = view, then every observer gets (id, view).
  ScopedViewRegistration(int id, QWidget* view);
  // Every observer gets (id, null), then the id is erased, whatever view it
  // holds at that moment.
  ~ScopedViewRegistration();

  int id() const { return id_; }
  QWidget* view() const { return view_; }

 private:
  int id_;
  QWidget* view_;

  DISALLOW_COPY_AND_ASSIGN(ScopedViewRegistration);
};

#endif  // BRINDLE_GUI_VIEW_REGISTRY_H_
