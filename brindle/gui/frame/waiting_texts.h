#ifndef BRINDLE_GUI_FRAME_WAITING_TEXTS_H_
#define BRINDLE_GUI_FRAME_WAITING_TEXTS_H_

#include "brindle/gui/themes/ui_texts.h"
#include "core/runtime/wait_reason.h"

// The lines that say that work waits to go on by itself name what it waits
// for: the network's return, or the end of the service's errors. One table
// for every such line.

enum class WaitingLine {
  // Under the left panel's album lists: a failed synchronisation waits.
  kLeftPanelAlbums,
  // On the album pages: the same.
  kAlbumPages,
  // Over the task page's tiles: every transfer waits, or only some of them.
  kAllTasks,
  kWaitingTasks,
};

// The text of |line| while what it tells of waits for |reason| (the
// service's errors, or else the network: a wait told without its reason
// reads as the network's).
UiTextId WaitingTextId(WaitingLine line, Brindle::WaitReason reason);

#endif  // BRINDLE_GUI_FRAME_WAITING_TEXTS_H_
