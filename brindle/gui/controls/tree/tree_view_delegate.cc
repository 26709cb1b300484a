/*
 * Supplies the default ReleaseItemData, which fails a CHECK when reached.
 */
#include "brindle/gui/controls/tree/tree_view_delegate.h"

#include "base/logging.h"

void TreeViewDelegate::ReleaseItemData(TreeViewItem* item, void* data) { CHECK(false); }
