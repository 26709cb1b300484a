/*
 * Picks the text that says what a stalled line waits for, by looking the line up in a table that
 * pairs a network text with a service text.
 */
#include "brindle/gui/frame/waiting_texts.h"

namespace {

struct WaitingTexts {
  WaitingLine line;
  UiTextId network;
  UiTextId service;
};

constexpr WaitingTexts kWaitingTexts[] = {
    {WaitingLine::kLeftPanelAlbums, IDS_LEFT_PANEL_ALBUMS_WAITING,
     IDS_LEFT_PANEL_ALBUMS_SERVICE_WAITING},
    {WaitingLine::kAlbumPages, IDS_ALBUMS_SYNC_WAITING, IDS_ALBUMS_SYNC_SERVICE_WAITING},
    {WaitingLine::kAllTasks, IDS_TASK_WAITING_FOR_NETWORK, IDS_TASK_WAITING_FOR_SERVICE},
    {WaitingLine::kWaitingTasks, IDS_TASK_WAITING_ONES_FOR_NETWORK,
     IDS_TASK_WAITING_ONES_FOR_SERVICE},
};

}  // namespace

UiTextId WaitingTextId(WaitingLine line, Brindle::WaitReason reason) {
  for (const WaitingTexts& texts : kWaitingTexts) {
    if (texts.line == line)
      return reason == Brindle::WaitReason::kServiceErrors ? texts.service : texts.network;
  }
  // Reached only for a line with no row in the table, so a new WaitingLine needs its own row.
  return IDS_LEFT_PANEL_ALBUMS_WAITING;
}
