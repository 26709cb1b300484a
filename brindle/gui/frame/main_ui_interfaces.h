#ifndef BRINDLE_GUI_FRAME_MAIN_UI_INTERFACES_H_
#define BRINDLE_GUI_FRAME_MAIN_UI_INTERFACES_H_

#include <functional>
#include <memory>
#include <string>

#include "base/basictypes.h"
#include "core/runtime/unique_id.h"

class QWidget;

// What the main-UI hub asks of the parts of the main window it reaches by
// view id or is handed. Each part implements its interface; the hub finds it
// with a checked cast of the registered view and does nothing when the view
// or the interface is missing.

// The main window: one top-level widget, made by the main-window maker of
// the registry of makers (view_makers.h) and owned by the hub.
class MainWindowInterface {
 public:
  virtual ~MainWindowInterface() {}

  // The top-level widget (owner of dialogs, the window placement).
  virtual QWidget* GetWidget() = 0;
  // Marks the window as closing for a re-login (its closing does not end the
  // UI loop) and hides it; the hub destroys it before the next window.
  virtual void CloseForRelogin() = 0;
  virtual bool IsMaximized();
  // The window keeps where it is and whether it is maximised in the
  // program's settings (window_placement.h), and a window made later puts
  // itself back there after the log-in. Nothing by default (a window
  // without settings).
  virtual void SavePlacement() {}
  virtual void RestorePlacement() {}
};

// Makes the main window; |relogin|: its login view starts without automatic
// log-in.
typedef std::function<std::unique_ptr<MainWindowInterface>(bool relogin)> MainWindowFactory;

// The photo detail overlay (view id 31).
class PhotoOverlayInterface {
 public:
  virtual void ShowOverlay() = 0;
  virtual void HideOverlay() = 0;
  virtual void GetCurrentPhoto(UniqueID* album, UniqueID* photo) = 0;

 protected:
  virtual ~PhotoOverlayInterface() {}
};

// The EXIF panel of the photo detail (view id 40).
class ExifPanelInterface {
 public:
  virtual void SetPhotoId(const UniqueID& photo) = 0;

 protected:
  virtual ~ExifPanelInterface() {}
};

// The slide-show controller of the photo detail (one at a time; its owner
// hands it to the hub).
class SlideShowInterface {
 public:
  virtual void SetCurrent(const UniqueID& album, const UniqueID& photo) = 0;

 protected:
  virtual ~SlideShowInterface() {}
};

// The left panel's album lists (view id 12).
class AlbumPanelInterface {
 public:
  // Opens, in the photo detail, the first photo of the first album before
  // (|previous|) or after |album| in the panel's order whose photo list is
  // loaded and holds a photo.
  virtual void OpenAdjacentAlbum(const UniqueID& album, bool previous) = 0;

 protected:
  virtual ~AlbumPanelInterface() {}
};

#endif  // BRINDLE_GUI_FRAME_MAIN_UI_INTERFACES_H_
