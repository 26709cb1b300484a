#include "brindle/gui/themes/ui_texts.h"

// The table of UI texts: one case per name of ui_texts.h, in its order. See
// there for how to add one.
QString UiText(UiTextId id) {
  switch (id) {
    case IDS_FILE_DIALOG_OPEN_TITLE:
      return QStringLiteral("打开文件");
    case IDS_FILE_DIALOG_SAVE_TITLE:
      return QStringLiteral("保存文件");

    case IDS_SCROLL_HERE:
      return QStringLiteral("滚动至此");
    case IDS_SCROLL_TOP:
      return QStringLiteral("顶部");
    case IDS_SCROLL_BOTTOM:
      return QStringLiteral("底部");
    case IDS_SCROLL_LEFT_EDGE:
      return QStringLiteral("左边缘");
    case IDS_SCROLL_RIGHT_EDGE:
      return QStringLiteral("右边缘");
    case IDS_SCROLL_PAGE_UP:
      return QStringLiteral("向上翻页");
    case IDS_SCROLL_PAGE_DOWN:
      return QStringLiteral("向下翻页");
    case IDS_SCROLL_UP:
      return QStringLiteral("向上滚动");
    case IDS_SCROLL_DOWN:
      return QStringLiteral("向下滚动");
    case IDS_SCROLL_LEFT:
      return QStringLiteral("向左滚动");
    case IDS_SCROLL_RIGHT:
      return QStringLiteral("向右滚动");

    case IDS_DIALOG_OK:
      return QStringLiteral("确定");
    case IDS_DIALOG_CANCEL:
      return QStringLiteral("取消");
    case IDS_APP_MODAL_OK:
      return QStringLiteral("确认");
    case IDS_APP_MODAL_CANCEL:
      return QStringLiteral("取消");
    case IDS_CACHE_SETTINGS_TITLE:
      return QStringLiteral("本地缓存设置");
    case IDS_CACHE_SETTINGS_CAPTION:
      return QStringLiteral("选择缓存文件夹");
    case IDS_CACHE_SETTINGS_CHOOSE:
      return QStringLiteral("自定义...");
    case IDS_CACHE_SETTINGS_MESSAGE_TITLE:
      return QStringLiteral("缓存设置");
    case IDS_CACHE_SETTINGS_NOT_WRITABLE:
      return QStringLiteral("指定的目录不能写入，可能没有权限！");
    case IDS_QUIT_CONFIRM_TITLE:
      return QStringLiteral("退出确认");
    case IDS_QUIT_CONFIRM_TEXT:
      return QStringLiteral("当前还有上传/下载任务未完成，是否确认退出？");
    // The main window, the left panel and the push-message bar.
    case IDS_MAIN_WINDOW_TITLE:
      return QStringLiteral("岚匣相册");
    case IDS_MAIN_WINDOW_USER_TITLE_SUFFIX:
      return QStringLiteral("的云相册");
    case IDS_MESSAGE_BAR_PREVIOUS:
      return QStringLiteral("上一条");
    case IDS_MESSAGE_BAR_NEXT:
      return QStringLiteral("下一条");
    case IDS_MESSAGE_BAR_SEPARATOR:
      return QStringLiteral("|");
    case IDS_MESSAGE_BAR_VIEW_ALL:
      return QStringLiteral("查看全部");
    case IDS_MESSAGE_BAR_SHARED_ALBUM:
      return QStringLiteral(" 分享给你相册");
    case IDS_MESSAGE_BAR_OPEN_ALBUM:
      return QStringLiteral("进入该相册");
    case IDS_MESSAGE_BAR_ADDED_CONTACT:
      return QStringLiteral(" 将你添加为联系人");
    case IDS_LEFT_PANEL_HOME:
      return QStringLiteral("首页");
    case IDS_LEFT_PANEL_CONTACTS:
      return QStringLiteral("联系人");
    case IDS_LEFT_PANEL_TASKS:
      return QStringLiteral("任务列表");
    case IDS_LEFT_PANEL_ALBUMS:
      return QStringLiteral("相册");
    case IDS_LEFT_PANEL_MY_ALBUMS:
      return QStringLiteral("我的相册");
    case IDS_LEFT_PANEL_OTHER_ALBUMS:
      return QStringLiteral("我的其他相册");
    case IDS_LEFT_PANEL_FRIEND_ALBUMS:
      return QStringLiteral("朋友的相册");
    case IDS_LEFT_PANEL_COUNT_OVERFLOW:
      return QStringLiteral("999+");
    case IDS_ALBUM_MENU_ADD_PHOTOS:
      return QStringLiteral("添加照片");
    case IDS_ALBUM_MENU_ADD_CONTACT:
      return QStringLiteral("添加该联系人");
    case IDS_ALBUM_MENU_REFUSE_SHARE:
      return QStringLiteral("拒绝该分享");
    case IDS_ALBUM_MENU_RENAME:
      return QStringLiteral("重命名");
    case IDS_ALBUM_MENU_DELETE:
      return QStringLiteral("删除");
    case IDS_RENAME_ALBUM_TITLE:
      return QStringLiteral("改变相册名称");
    case IDS_RENAME_ALBUM_LABEL:
      return QStringLiteral("相册名称：");
    case IDS_RENAME_ALBUM_OK:
      return QStringLiteral("确定");
    case IDS_RENAME_ALBUM_CANCEL:
      return QStringLiteral("取消");

    case UI_TEXT_COUNT:
      break;
  }
  return QString();
}
