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

    case IDS_PHOTO_PREVIOUS:
      return QStringLiteral("上一张");
    case IDS_PHOTO_NEXT:
      return QStringLiteral("下一张");
    case IDS_EXIF_TITLE:
      return QStringLiteral("照片信息");
    case IDS_EXIF_NAME:
      return QStringLiteral("名字");
    case IDS_EXIF_SIZE:
      return QStringLiteral("尺寸");
    case IDS_EXIF_MAKE:
      return QStringLiteral("相机制造商");
    case IDS_EXIF_MODEL:
      return QStringLiteral("相机型号");
    case IDS_EXIF_TIME:
      return QStringLiteral("拍摄时间");
    case IDS_EXIF_ORIENTATION:
      return QStringLiteral("方向");
    case IDS_EXIF_EXPOSURE_PROGRAM:
      return QStringLiteral("曝光程序");
    case IDS_EXIF_SHUTTER:
      return QStringLiteral("快门速度");
    case IDS_EXIF_FOCAL_LENGTH:
      return QStringLiteral("焦距");
    case IDS_EXIF_MILLIMETRES:
      return QStringLiteral("毫米");
    case IDS_EXIF_35MM_EQUIVALENT:
      return QStringLiteral(" 相当于35毫米相机");
    case IDS_EXIF_APERTURE:
      return QStringLiteral("光圈");
    case IDS_EXIF_ISO:
      return QStringLiteral("ISO");
    case IDS_EXIF_EXPOSURE_BIAS:
      return QStringLiteral("曝光补偿");
    case IDS_EXIF_FLASH:
      return QStringLiteral("闪光灯");
    case IDS_EXIF_METERING:
      return QStringLiteral("测光模式");
    case IDS_EXIF_WHITE_BALANCE:
      return QStringLiteral("白平衡");
    case IDS_EXIF_LONGITUDE:
      return QStringLiteral("经度");
    case IDS_EXIF_LATITUDE:
      return QStringLiteral("纬度");
    case IDS_EXIF_EAST:
      return QStringLiteral("东经 ");
    case IDS_EXIF_WEST:
      return QStringLiteral("西经 ");
    case IDS_EXIF_NORTH:
      return QStringLiteral("北纬 ");
    case IDS_EXIF_SOUTH:
      return QStringLiteral("南纬 ");
    case IDS_EXIF_UNKNOWN:
      return QStringLiteral("不知道");
    case IDS_EXIF_OTHER:
      return QStringLiteral("其它");
    case IDS_EXIF_PROGRAM_MANUAL:
      return QStringLiteral("手动");
    case IDS_EXIF_PROGRAM_NORMAL:
      return QStringLiteral("程序");
    case IDS_EXIF_PROGRAM_APERTURE:
      return QStringLiteral("光圈优先");
    case IDS_EXIF_PROGRAM_SHUTTER:
      return QStringLiteral("快门优先");
    case IDS_EXIF_PROGRAM_ACTION:
      return QStringLiteral("运动");
    case IDS_EXIF_PROGRAM_PORTRAIT:
      return QStringLiteral("人像");
    case IDS_EXIF_PROGRAM_LANDSCAPE:
      return QStringLiteral("风光");
    case IDS_EXIF_FLASH_NONE:
      return QStringLiteral("未使用");
    case IDS_EXIF_FLASH_FIRED:
      return QStringLiteral("闪光");
    case IDS_EXIF_METERING_AVERAGE:
      return QStringLiteral("平衡");
    case IDS_EXIF_METERING_CENTRE:
      return QStringLiteral("中央平衡");
    case IDS_EXIF_METERING_SPOT:
      return QStringLiteral("点测光");
    case IDS_EXIF_METERING_MULTI_SPOT:
      return QStringLiteral("多点测光");
    case IDS_EXIF_METERING_PATTERN:
      return QStringLiteral("矩阵");
    case IDS_EXIF_METERING_PARTIAL:
      return QStringLiteral("区域测光");
    case IDS_EXIF_WB_AUTO:
      return QStringLiteral("自动");
    case IDS_EXIF_WB_MANUAL:
      return QStringLiteral("手动");
    case IDS_PHOTO_NOTE_TITLE:
      return QStringLiteral("备注");
    case IDS_PHOTO_BACK_TO_ALBUM:
      return QStringLiteral("返回到相册页面");
    case IDS_PHOTO_CLOSE:
      return QStringLiteral("关闭");
    case IDS_PHOTO_DOWNLOAD:
      return QStringLiteral("下载照片");
    case IDS_PHOTO_ROTATE:
      return QStringLiteral("旋转照片");
    case IDS_PHOTO_ADD_NOTE:
      return QStringLiteral("添加备注");
    case IDS_PHOTO_BEST_SIZE:
      return QStringLiteral("最佳尺寸");
    case IDS_PHOTO_ACTUAL_SIZE:
      return QStringLiteral("实际大小");
    case IDS_PHOTO_TITLE_SHARED_SUFFIX:
      return QStringLiteral("的相册 - ");
    case IDS_PHOTO_TITLE_OWN:
      return QStringLiteral("我的相册 - ");

    case UI_TEXT_COUNT:
      break;
  }
  return QString();
}
