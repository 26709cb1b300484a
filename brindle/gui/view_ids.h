#ifndef BRINDLE_GUI_VIEW_IDS_H_
#define BRINDLE_GUI_VIEW_IDS_H_

// The fixed ids under which the main window's views register in the view
// registry (brindle/gui/view_registry.h). Observers switch on these numbers
// and lookups pass them as constants, so they never change.
enum ViewId {
  VIEW_ID_TOP_BAR = 11,          // TopBarView
  VIEW_ID_LEFT_PANEL = 12,       // LeftScrollView
  VIEW_ID_PAGE_CONTAINER = 13,   // PageContainerView
  VIEW_ID_MESSAGE_BAR = 14,      // MessageView
  VIEW_ID_CLIENT_VIEW = 15,      // BrindleClientView
  VIEW_ID_PHOTO_OVERLAY = 31,    // PhotoOverlayView
  VIEW_ID_IMAGE_DISPLAY = 33,    // ImageDisplayView
  VIEW_ID_PHOTO_TITLE = 35,      // PhotoTitleView
  VIEW_ID_THUMBNAIL_STRIP = 36,  // ThumbnailStripView
  VIEW_ID_PHOTO_TOOLBAR = 37,    // PhotoToolbarView
  VIEW_ID_CONTACT_PAGE = 38,     // ContactPage
  VIEW_ID_EXIF_SIDE = 39,        // ExifSideView
  VIEW_ID_EXIF_PANEL = 40,       // ExifPanelView
};

#endif  // BRINDLE_GUI_VIEW_IDS_H_
