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

    case IDS_TITLE_DASH:
      return QStringLiteral(" - ");
    case IDS_ALBUM_TITLE_COUNT:
      return QStringLiteral(" (%1)");
    case IDS_ALBUM_TITLE_MINE:
      return QStringLiteral("我的相册");
    case IDS_ALBUM_TITLE_OTHERS:
      return QStringLiteral("我的其它相册");
    case IDS_ALBUM_TITLE_FRIENDS:
      return QStringLiteral("朋友的相册");
    case IDS_ALBUM_TITLE_OWNER_SUFFIX:
      return QStringLiteral("的相册");
    case IDS_IMPORT_FILTER_IMAGES:
      return QStringLiteral("图像文件");
    case IDS_IMPORT_FILTER_JPEG_PNG:
      return QStringLiteral("Jpeg与PNG(*.jpg *.png)");
    case IDS_IMPORT_FILTER_RAW:
      return QStringLiteral("RAW格式");
    case IDS_EXPORT_ALBUM_PROMPT:
      return QStringLiteral("请选择用于存储相册%1图片的目标文件夹：");
    case IDS_EXPORT_PHOTOS_PROMPT:
      return QStringLiteral("请选择照片的存储路径(%1张)：");
    case IDS_EXPORT_PHOTOS_TEXT:
      return QStringLiteral("导出照片");
    case IDS_EXPORT_NO_ALBUM_TITLE:
      return QStringLiteral("导出相册");
    case IDS_EXPORT_NO_ALBUM_TEXT:
      return QStringLiteral("请首先在左侧列表中选择需要导出照片的相册。");
    case IDS_ALBUMS_BACK_HOME:
      return QStringLiteral("返回首页");
    case IDS_ALBUMS_OPEN:
      return QStringLiteral("打开");
    case IDS_ALBUMS_ADD_PHOTO:
      return QStringLiteral("添加照片");
    case IDS_ALBUMS_SHARE:
      return QStringLiteral("分享");
    case IDS_ALBUMS_SHARE_ALBUM:
      return QStringLiteral("分享相册");
    case IDS_ALBUMS_RENAME:
      return QStringLiteral("重命名");
    case IDS_ALBUMS_DOWNLOAD:
      return QStringLiteral("下载");
    case IDS_ALBUMS_DELETE:
      return QStringLiteral("删除");
    case IDS_ALBUMS_CREATE:
      return QStringLiteral("创建相册");
    case IDS_ALBUMS_REFUSE:
      return QStringLiteral("拒绝该分享");
    case IDS_ALBUMS_EMPTY_LINK:
      return QStringLiteral("创建新相册");
    case IDS_ALBUMS_EMPTY_MINE:
      return QStringLiteral("您还没有创建相册哦!");
    case IDS_ALBUMS_EMPTY_SHARED:
      return QStringLiteral("还没有朋友给您分享相册哦!");
    case IDS_ALBUMS_DELETE_TEXT:
      return QStringLiteral("在删除此相册后，您网络上的相册也将会同时被删除。\n确认要继续吗？");
    case IDS_ALBUMS_REFUSE_TITLE:
      return QStringLiteral("拒绝分享");
    case IDS_ALBUMS_REFUSE_TEXT:
      return QStringLiteral("在拒绝该分享相册后，将不能再查看其中的所有照片。\n确认要继续吗？");
    case IDS_ALBUMS_NEW_NAME:
      return QStringLiteral("新建相册");
    case IDS_SHARE_TITLE:
      return QStringLiteral("分享相册 ");
    case IDS_SHARE_TO:
      return QStringLiteral("分享给");
    case IDS_SHARE_ACCOUNT:
      return QStringLiteral("帐户名");
    case IDS_SHARE_NICKNAME:
      return QStringLiteral("昵称");
    case IDS_SHARE_SOURCE:
      return QStringLiteral("来源");
    case IDS_SHARE_CHOOSE_CONTACTS:
      return QStringLiteral("选择联系人");
    case IDS_SHARE_CHOOSE:
      return QStringLiteral("选择");
    case IDS_SHARE_INVITE:
      return QStringLiteral("邀请好友");
    case IDS_SHARE_NO_CONTACTS:
      return QStringLiteral("您还没有联系人哦!");

    case UI_TEXT_COUNT:
      break;
  }
  return QString();
}
