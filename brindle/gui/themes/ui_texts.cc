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

    case IDS_HOME_NEWS_TITLE:
      return QStringLiteral("最新动态");
    case IDS_HOME_TASKS_TITLE:
      return QStringLiteral("新手任务");
    case IDS_HOME_TASKS_HINT:
      return QStringLiteral("(完成5个新手任务，获得1000M免费空间)");
    case IDS_HOME_SPACE_TITLE:
      return QStringLiteral("空间信息");
    case IDS_HOME_SPACE_INITIAL_FORMAT:
      return QStringLiteral("总空间%dGB, 已使用%dGB");
    case IDS_HOME_SPACE_USAGE_FORMAT:
      return QStringLiteral("已使用%s，共%s");
    case IDS_HOME_SPACE_EXPAND:
      return QStringLiteral("空间扩容");
    case IDS_HOME_NEWS_YOUR_CONTACT:
      return QStringLiteral("你的联系人");
    case IDS_HOME_NEWS_SHARED_ALBUM:
      return QStringLiteral("分享给你相册");
    case IDS_HOME_NEWS_ADDED_YOU:
      return QStringLiteral("将你添加为联系人");
    case IDS_HOME_NEWS_ADD_PREFIX:
      return QStringLiteral("添加");
    case IDS_HOME_NEWS_ADD_SUFFIX:
      return QStringLiteral("为联系人");
    // --- Program start-up and the workflow controller ---
    case IDS_UPDATE_DONE_TITLE:
      return QStringLiteral("升级");
    case IDS_UPDATE_DONE_TEXT:
      return QStringLiteral("检测到新版本并升级完成，将会在重启后生效。");

    case UI_TEXT_COUNT:
      break;
  }
  return QString();
}
