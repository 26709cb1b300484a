#ifndef BRINDLE_GUI_THEMES_PAGE_STYLES_H_
#define BRINDLE_GUI_THEMES_PAGE_STYLES_H_

// Where the pages place their children, in device-independent pixels: one
// plain table per page, beside the colour table. Page code names these
// fields and writes no pixel value of its own (the page source rules refuse
// a literal in a geometry call); a size that only happens to equal another
// page's keeps its own field.

// The tile grid the album, photo and task pages share.
struct PageGridStyle {
  int top_margin;      // above the first row of tiles
  int column_spacing;  // between the columns
};
inline constexpr PageGridStyle kPageGridStyle = {10, 0};

// The tiles of the album pages and the photo page. The picture rises by
// `hot_raise` under the mouse; the hover bar lies along the bottom of the
// risen picture.
struct AlbumTileStyle {
  int width;
  int height;
  int image_x;  // also the label's side margins
  int image_y;
  int image_width;
  int image_height;
  int hot_raise;
  int frame_outset;      // the frame image around the picture
  int hover_bar_height;  // also the shade's
  int label_bottom;      // the label's top, up from the tile's bottom
  int editor_bottom;     // the rename field's top, likewise
  int label_height;      // the label's and the rename field's
  int badge_outset;      // the share badge over the picture's top right
};
inline constexpr AlbumTileStyle kAlbumTileStyle = {165, 157, 15, 15, 130, 100, 3,
                                                   9,   29,  34, 29, 24,  4};

struct PhotoTileStyle {
  int width;
  int height;
  int inset;           // the picture's left, top and right margins
  int caption_height;  // the name below the picture
  int hot_raise;
  int frame_outset;
  int hover_bar_height;
};
inline constexpr PhotoTileStyle kPhotoTileStyle = {150, 169, 10, 29, 3, 3, 29};

// The header of a grid page: the back button at the top left, the title
// after it, the toolbar flush with the page's right side.
struct GridHeaderStyle {
  int toolbar_offset;  // the toolbar's left edge, from the page's right edge
  int toolbar_width;
  int title_gap;  // between the back button and the title
  int title_top;
  int title_height;
  int title_slack;  // the title's width: the page's less the toolbar's and this
};

// The one-line titles of the album pages and the photo page.
struct TitleLineStyle {
  int text_drop;             // the dashes and what follows an owner sit this much lower
  int shortened_slack;       // kept free after a shortened album or owner name
  int owner_link_max_width;  // a friend's name on the photo page's title
  int name_slack;            // kept free after a shortened album name beside an owner
};
inline constexpr TitleLineStyle kTitleLineStyle = {1, 5, 60, 25};

// The own and shared album pages.
struct AlbumListPageStyle {
  int item_width;
  GridHeaderStyle own_header;
  GridHeaderStyle shared_header;
  int sync_line_height;  // the synchronisation's line above the albums
};
inline constexpr AlbumListPageStyle kAlbumListPageStyle = {
    165,
    {290, 315, 5, 2, 24, 20},
    {169, 190, 5, 2, 24, 20},
    24,
};

// The photo page.
struct PhotoListPageStyle {
  int item_width;
  GridHeaderStyle own_header;
  GridHeaderStyle shared_header;
  // The empty-list placeholder's picture, down from the list's middle.
  int own_empty_tip_offset;
  int shared_empty_tip_offset;
  // The square at the grid's top left scrolled into view for a new album.
  int top_corner_size;
};
inline constexpr PhotoListPageStyle kPhotoListPageStyle = {
    165, {290, 315, 5, 1, 24, 71}, {170, 190, 5, 1, 24, 71}, 50, 30, 10,
};

// The account pages: the header band, the avatar at the left below it, the
// form to the avatar's right and the space line below the form. Where the
// tip shows and how tall the form is differ by page.
struct AccountFormPlace {
  int tip_x;
  int tip_y;
  int form_height;
  int space_y;  // the space line's top
};
struct AccountPageStyle {
  int header_height;
  int margin;  // around the avatar and the space line, right of the form
  int avatar_width;
  AccountFormPlace email_page;
  AccountFormPlace phone_page;
  AccountFormPlace partner_page;
};
inline constexpr AccountPageStyle kAccountPageStyle = {
    32, 10, 170, {0, 32, 314, 330}, {15, 37, 314, 330}, {15, 37, 348, 348},
};

// The task page.
struct TaskPageStyle {
  int title_gap;            // between the back button and the title
  int run_box_width;        // the least width of the 全部开始 / 全部停止 box
  int run_box_slack;        // the room a flow container keeps after a row's last child
  int waiting_line_height;  // the line over the tiles while transfers wait
  int empty_tip_offset;
};
inline constexpr TaskPageStyle kTaskPageStyle = {5, 180, 5, 24, 45};

// A task tile: the thumbnail above the name, the status (progress, waiting,
// error) just above the name over the thumbnail's foot.
struct TaskTileStyle {
  int width;
  int height;
  int inset;                 // the thumbnail's left, top and right margins
  int name_height;           // the name along the tile's bottom
  int status_height;         // the status line above the name
  int caption_strip_height;  // the dark strip along the thumbnail's foot
  int cancel_strip_height;   // the hovered tile's cancel strip above the name
  int progress_height;       // the progress bar along the status' foot
  int frame_offset;          // the frame image's top left
  int section_label_x;       // a section header's text
};
inline constexpr TaskTileStyle kTaskTileStyle = {150, 164, 10, 24, 20, 29, 29, 6, 7, 6};

#endif  // BRINDLE_GUI_THEMES_PAGE_STYLES_H_
