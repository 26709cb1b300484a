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

    case IDS_LOGIN_TITLE:
      return QStringLiteral("用户登录");
    case IDS_LOGIN_OWN_ACCOUNT_TAB:
      return QStringLiteral("岚匣帐号");
    case IDS_LOGIN_ACCOUNT_LABEL:
      return QStringLiteral("帐号");
    case IDS_LOGIN_PASSWORD_LABEL:
      return QStringLiteral("密码");
    case IDS_LOGIN_REMEMBER_PASSWORD:
      return QStringLiteral("记住密码");
    case IDS_LOGIN_AUTO_LOGIN:
      return QStringLiteral("自动登录");
    case IDS_LOGIN_REGISTER_LINK:
      return QStringLiteral("注册帐号");
    case IDS_LOGIN_FIND_PASSWORD_LINK:
      return QStringLiteral("找回密码");
    case IDS_LOGIN_EMPTY_FIELDS:
      return QStringLiteral("用户名、密码不能为空！");
    case IDS_LOGIN_ID_TOO_LONG:
      return QStringLiteral("用户名长度过长！");
    case IDS_LOGIN_PASSWORD_LENGTH:
      return QStringLiteral("密码长度必须为6-24位！");
    case IDS_LOGIN_STATUS_FAILED:
      return QStringLiteral("登录失败");
    case IDS_LOGIN_STATUS_VERSION_UNSUPPORTED:
      return QStringLiteral("您所使用的版本不被支持");
    case IDS_LOGIN_STATUS_NETWORK_ERROR:
      return QStringLiteral("网络超时，请检查您的网络，或稍后重试");
    case IDS_LOGIN_STATUS_SERVER_ERROR:
      return QStringLiteral("服务器错误, 请稍后再试");
    case IDS_LOGIN_STATUS_SECURITY_ERROR:
      return QStringLiteral("未知的服务器安全错误");
    case IDS_LOGIN_STATUS_WRONG_PASSWORD:
      return QStringLiteral("用户名或密码错误");
    case IDS_TOP_BAR_FEEDBACK:
      return QStringLiteral("提反馈意见");
    case IDS_TOP_BAR_ABOUT:
      return QStringLiteral("关于岚匣相册");
    case IDS_TOP_BAR_MINIMIZE:
      return QStringLiteral("最小化");
    case IDS_TOP_BAR_MAXIMIZE:
      return QStringLiteral("最大化");
    case IDS_TOP_BAR_RESTORE:
      return QStringLiteral("还原");
    case IDS_TOP_BAR_CLOSE:
      return QStringLiteral("关闭");
    case IDS_TOP_BAR_MANAGE_TOOLTIP:
      return QStringLiteral("进入帐号管理页面");
    case IDS_TOP_BAR_MANAGE_LINK:
      return QStringLiteral("管理");
    case IDS_TOP_BAR_LOGOUT_LINK:
      return QStringLiteral("登出");
    case IDS_TOP_BAR_LOGOUT_TOOLTIP:
      return QStringLiteral("登出当前帐号");
    case IDS_ABOUT_TITLE:
      return QStringLiteral("关于岚匣相册");
    case IDS_ABOUT_RIGHTS:
      return QStringLiteral("版权所有 © 岚匣相册开发团队");
    case IDS_ABOUT_VERSION_PREFIX:
      return QStringLiteral("版本： ");
    case IDS_ABOUT_FEEDBACK_LINK:
      return QStringLiteral("我要提反馈建议");
    case IDS_UNSUPPORTED_FILES_TITLE:
      return QStringLiteral("系统提示");
    case IDS_UNSUPPORTED_FILES_LEAD:
      return QStringLiteral("有");
    case IDS_UNSUPPORTED_FILES_TAIL:
      return QStringLiteral("个文件格式不符合要求。");
    case IDS_UNSUPPORTED_FILES_CAPTION:
      return QStringLiteral("不支持的图片");
    case IDS_REMARK_TITLE:
      return QStringLiteral("备注");
    case IDS_REMARK_PLACEHOLDER:
      return QStringLiteral("给照片添加备注内容, 限100字");

    case UI_TEXT_COUNT:
      break;
  }
  return QString();
}
