/*
 * Turns a text id into the Chinese wording that the interface shows, with the id as the only input
 * and no state kept between calls. Each wording is a QStringLiteral, so its characters are laid
 * out at compile time and a lookup copies none of them. Many entries are not finished sentences:
 * some hold markers that the caller must fill, others are prefixes, suffixes or separators to be
 * joined with names and numbers. Their spaces, colons and line breaks are therefore part of the
 * contract with the callers. The wording is typed here as plain characters, so the file has to be
 * saved in the encoding the compiler reads.
 */
#include "brindle/gui/themes/ui_texts.h"

// The table of UI texts: one case per name of ui_texts.h, in its order. See
// there for how to add one.
QString UiText(UiTextId id) {
  // There is no default label on purpose of checking: a compiler that examines switches over enums
  // can then name an id that was given no case. With a default, such an id would compile silently
  // and come out as a null string.
  switch (id) {
    case IDS_FILE_DIALOG_OPEN_TITLE: return QStringLiteral("打开文件");
    // A specimen value, not a caption. 1023.99 is the largest figure with two decimals below 1024
    // MiB, which is 1 GiB, so it has four digits before the point, as many as a size can have
    // before the next unit takes over.
    case IDS_FILE_DIALOG_SIZE_SAMPLE: return QStringLiteral("1023.99 MiB");
    case IDS_FILE_DIALOG_TYPE_SAMPLE: return QStringLiteral("JPEG 图像文件");
    case IDS_FILE_DIALOG_FOLDER_TYPE: return QStringLiteral("文件夹");
    // Also a specimen: month, day, hour and minute all take two digits here, so no shorter form
    // such as 1/2 9:05 is stood for. A change of date format elsewhere would have to be matched
    // here.
    case IDS_FILE_DIALOG_DATE_SAMPLE: return QStringLiteral("2023/12/31 23:59");
    case IDS_FILE_DIALOG_SAVE_TITLE: return QStringLiteral("保存文件");
    case IDS_FOLDER_DIALOG_TITLE: return QStringLiteral("选择文件夹");

    case IDS_SCROLL_HERE: return QStringLiteral("滚动至此");
    case IDS_SCROLL_TOP: return QStringLiteral("顶部");
    case IDS_SCROLL_BOTTOM: return QStringLiteral("底部");
    case IDS_SCROLL_LEFT_EDGE: return QStringLiteral("左边缘");
    case IDS_SCROLL_RIGHT_EDGE: return QStringLiteral("右边缘");
    case IDS_SCROLL_PAGE_UP: return QStringLiteral("向上翻页");
    case IDS_SCROLL_PAGE_DOWN: return QStringLiteral("向下翻页");
    case IDS_SCROLL_UP: return QStringLiteral("向上滚动");
    case IDS_SCROLL_DOWN: return QStringLiteral("向下滚动");
    case IDS_SCROLL_LEFT: return QStringLiteral("向左滚动");
    case IDS_SCROLL_RIGHT: return QStringLiteral("向右滚动");

    // The same word is held under several ids (IDS_APP_MODAL_OK, IDS_RENAME_ALBUM_OK and
    // IDS_PASSWORD_CONFIRM also read this way). Each is a separate entry, so rewording one leaves
    // the others as they are.
    case IDS_DIALOG_OK: return QStringLiteral("确定");
    case IDS_DIALOG_CANCEL: return QStringLiteral("取消");
    // The curly quotation marks belong to the text, so the name goes in bare. QString::arg()
    // replaces the lowest-numbered marker left in the string.
    case IDS_CONFIRM_SUBJECT_ONE: return QStringLiteral("“%1”");
    // Name first, number second: a first album 旅行 out of 3 gives “旅行”等3个相册. A name is free text
    // and may itself hold something like %2; chained arg() calls would fill that too, while the
    // form of arg() that takes both strings at once replaces only the markers of this text.
    case IDS_CONFIRM_SUBJECT_ALBUMS: return QStringLiteral("“%1”等%2个相册");
    // Kept apart from the album form because Chinese counts photos with 张 and albums with 个, so
    // swapping the noun alone would not give a correct phrase.
    case IDS_CONFIRM_SUBJECT_PHOTOS: return QStringLiteral("“%1”等%2张照片");
    case IDS_APP_MODAL_OK: return QStringLiteral("确定");
    case IDS_APP_MODAL_CANCEL: return QStringLiteral("取消");
    case IDS_CACHE_SETTINGS_TITLE: return QStringLiteral("本地缓存设置");
    case IDS_CACHE_SETTINGS_CAPTION: return QStringLiteral("选择缓存文件夹");
    case IDS_CACHE_SETTINGS_CHOOSE: return QStringLiteral("自定义…");
    case IDS_CACHE_SETTINGS_MESSAGE_TITLE: return QStringLiteral("缓存设置");
    // This text and the two task questions below have no markers and can be shown as they are.
    case IDS_CACHE_SETTINGS_NOT_WRITABLE:
      return QStringLiteral("指定的目录不能写入，可能没有权限！");
    case IDS_QUIT_CONFIRM_TITLE: return QStringLiteral("退出确认");
    case IDS_QUIT_CONFIRM_TEXT:
      return QStringLiteral("当前还有上传/下载任务未完成，是否确认退出？");
    case IDS_LOGOUT_CONFIRM_TITLE: return QStringLiteral("登出确认");
    case IDS_LOGOUT_CONFIRM_TEXT:
      return QStringLiteral("当前还有上传/下载任务未完成，是否确认登出？");
    // The main window, the left panel and the push-message bar.
    case IDS_MAIN_WINDOW_TITLE: return QStringLiteral("岚匣相册");
    // Follows directly on a user's name, with no space between, since the leading 的 makes the name
    // possessive. It makes no sense alone.
    case IDS_MAIN_WINDOW_USER_TITLE_SUFFIX: return QStringLiteral("的云相册");
    case IDS_MESSAGE_BAR_PREVIOUS: return QStringLiteral("上一条");
    case IDS_MESSAGE_BAR_NEXT: return QStringLiteral("下一条");
    case IDS_MESSAGE_BAR_SEPARATOR: return QStringLiteral("|");
    case IDS_MESSAGE_BAR_VIEW_ALL: return QStringLiteral("查看全部");
    // The leading space sets the phrase off from the name before it; trimming the text would run
    // the two together. IDS_HOME_NEWS_SHARED_ALBUM has the same words without the space, so the
    // two ids are not interchangeable.
    case IDS_MESSAGE_BAR_SHARED_ALBUM: return QStringLiteral(" 分享给你相册");
    case IDS_MESSAGE_BAR_OPEN_ALBUM: return QStringLiteral("进入该相册");
    case IDS_MESSAGE_BAR_ADDED_CONTACT: return QStringLiteral(" 将你添加为联系人");
    case IDS_LEFT_PANEL_HOME: return QStringLiteral("首页");
    case IDS_LEFT_PANEL_CONTACTS: return QStringLiteral("联系人");
    case IDS_LEFT_PANEL_TASKS: return QStringLiteral("任务列表");
    case IDS_LEFT_PANEL_ALBUMS: return QStringLiteral("相册");
    case IDS_LEFT_PANEL_MY_ALBUMS: return QStringLiteral("我的相册");
    case IDS_LEFT_PANEL_OTHER_ALBUMS: return QStringLiteral("我的其他相册");
    case IDS_LEFT_PANEL_FRIEND_ALBUMS: return QStringLiteral("朋友的相册");
    case IDS_LEFT_PANEL_NO_OWN_ALBUMS: return QStringLiteral("还没有相册");
    case IDS_LEFT_PANEL_NO_FRIEND_ALBUMS: return QStringLiteral("还没有朋友分享的相册");
    // This and the three texts after the empty-list ones tell apart why albums are absent: still
    // syncing, network trouble, a local cache that cannot be written, or an error on the server.
    // Only the two retrying ones promise another attempt. The album page has longer wordings for
    // the same four cases, from IDS_ALBUMS_SYNCING on, which should keep the same meaning.
    case IDS_LEFT_PANEL_ALBUMS_SYNCING: return QStringLiteral("相册同步中…");
    case IDS_LEFT_PANEL_ALBUMS_WAITING: return QStringLiteral("网络异常，正在重试…");
    case IDS_LEFT_PANEL_ALBUMS_CANNOT_STORE: return QStringLiteral("本地缓存无法写入");
    case IDS_LEFT_PANEL_ALBUMS_SERVICE_WAITING: return QStringLiteral("服务器暂时出错，正在重试…");
    // Stands in place of a number and has no marker. The limit is written into the text: it is
    // right for 1000 and above, while 999 can still be shown exactly. A different limit in the
    // caller needs a different text here.
    case IDS_LEFT_PANEL_COUNT_OVERFLOW: return QStringLiteral("999+");
    case IDS_ALBUM_MENU_ADD_PHOTOS: return QStringLiteral("添加照片");
    case IDS_ALBUM_MENU_ADD_CONTACT: return QStringLiteral("添加该联系人");
    case IDS_ALBUM_MENU_REFUSE_SHARE: return QStringLiteral("拒绝该分享");
    case IDS_ALBUM_MENU_RENAME: return QStringLiteral("重命名");
    case IDS_ALBUM_MENU_DELETE: return QStringLiteral("删除");
    case IDS_RENAME_ALBUM_TITLE: return QStringLiteral("改变相册名称");
    case IDS_RENAME_ALBUM_LABEL: return QStringLiteral("相册名称：");
    case IDS_RENAME_ALBUM_OK: return QStringLiteral("确定");
    case IDS_RENAME_ALBUM_CANCEL: return QStringLiteral("取消");

    case IDS_HOME_NEWS_TITLE: return QStringLiteral("最新动态");
    case IDS_HOME_NEWS_EMPTY:
      return QStringLiteral("暂无动态。朋友给你分享相册或把你添加为联系人时，会显示在这里。");
    case IDS_HOME_TASKS_TITLE: return QStringLiteral("新手任务");
    // The 5 tasks and the 1GB are typed into the sentence, not passed in, so a change to either
    // has to be made here by hand.
    case IDS_HOME_TASKS_HINT: return QStringLiteral("（完成5个新手任务，获得约1GB免费空间）");
    case IDS_HOME_SPACE_TITLE: return QStringLiteral("空间信息");
    // Takes printf-style markers, which QString::arg() does not replace, and wants the total
    // before the used space: 5 and 1 give 总空间5GB，已使用1GB. The next text has the opposite order, and
    // so does IDS_SPACE_INITIAL_FORMAT, which uses %1 and %2 instead.
    case IDS_HOME_SPACE_INITIAL_FORMAT: return QStringLiteral("总空间%dGB，已使用%dGB");
    // Used space first, then the total. No unit is written here, unlike in the line above, so both
    // strings must bring their own, as in 1GB and 5GB.
    case IDS_HOME_SPACE_USAGE_FORMAT: return QStringLiteral("已使用%s，共%s");
    case IDS_HOME_SPACE_EXPAND: return QStringLiteral("空间扩容");
    case IDS_HOME_NEWS_YOUR_CONTACT: return QStringLiteral("你的联系人");
    case IDS_HOME_NEWS_SHARED_ALBUM: return QStringLiteral("分享给你相册");
    case IDS_HOME_NEWS_ADDED_YOU: return QStringLiteral("将你添加为联系人");
    // One half of a phrase that closes with IDS_HOME_NEWS_ADD_SUFFIX, the name going between them:
    // 添加, name, 为联系人. A rewording has to consider both halves together.
    case IDS_HOME_NEWS_ADD_PREFIX: return QStringLiteral("添加");
    case IDS_HOME_NEWS_ADD_SUFFIX: return QStringLiteral("为联系人");
    case IDS_QUOTED_NAME: return QStringLiteral("“%1”");
    // --- Program start-up and the workflow controller ---
    case IDS_UPDATE_DONE_TITLE: return QStringLiteral("升级");
    case IDS_UPDATE_DONE_TEXT: return QStringLiteral("检测到新版本并升级完成，将会在重启后生效。");
    // The application's name is typed out here and in many other texts instead of being passed
    // through a marker, so renaming the application means going through the whole table.
    case IDS_PROFILE_IN_USE_TITLE: return QStringLiteral("岚匣相册");
    case IDS_PROFILE_IN_USE_TEXT:
      // Adjacent literals are joined by the compiler into one string with nothing added between
      // them. The path replaces %1 on a line of its own, and the blank line after it comes from
      // the \n\n at the end of the first piece.
      return QStringLiteral(
          "岚匣相册已经在运行，并且正在使用同一个本地缓存设置文件夹：\n%1\n\n"
          "请使用已经打开的岚匣相册窗口，或者先将它关闭后再启动。");
    case IDS_DATA_FOLDER_IN_USE_TEXT:
      // Differs from the text above only in the folder it names: there the one holding the cache
      // settings, here the cache folder itself. The path passed for %1 has to be of the matching
      // kind, or the user is sent to the wrong place.
      return QStringLiteral(
          "岚匣相册已经在运行，并且正在使用同一个缓存文件夹：\n%1\n\n"
          "请使用已经打开的岚匣相册窗口，或者先将它关闭后再启动。");
    // One title for the failures below; each of those names the action that failed and asks the
    // user to try again later.
    case IDS_FAILED_TITLE: return QStringLiteral("操作失败");
    case IDS_FAILED_CREATE_ALBUM: return QStringLiteral("创建相册失败，请稍后重试。");
    case IDS_FAILED_DELETE_ALBUM: return QStringLiteral("删除相册失败，请稍后重试。");
    case IDS_FAILED_REFUSE_SHARE: return QStringLiteral("拒绝分享相册失败，请稍后重试。");
    case IDS_FAILED_CHANGE_ALBUM: return QStringLiteral("修改相册失败，请稍后重试。");
    case IDS_FAILED_SHARE_ALBUM: return QStringLiteral("修改相册分享失败，请稍后重试。");
    case IDS_FAILED_DELETE_PHOTOS: return QStringLiteral("删除照片失败，请稍后重试。");
    case IDS_FAILED_MOVE_PHOTOS: return QStringLiteral("移动照片失败，请稍后重试。");
    case IDS_FAILED_CHANGE_PHOTO: return QStringLiteral("修改照片信息失败，请稍后重试。");
    case IDS_FAILED_ADD_CONTACT: return QStringLiteral("添加联系人失败，请稍后重试。");
    case IDS_FAILED_CHANGE_CONTACT: return QStringLiteral("修改联系人失败，请稍后重试。");
    case IDS_FAILED_DELETE_CONTACT: return QStringLiteral("删除联系人失败，请稍后重试。");
    case IDS_CACHE_NOTICE_TITLE: return QStringLiteral("本地缓存");
    // For a damaged database that was moved aside while a new cache could be made at once. %1 is
    // the path under which the old database was kept, not the path of the new one.
    case IDS_CACHE_SET_ASIDE_TEXT:
      return QStringLiteral(
          "本地缓存的数据库已损坏或无法识别，已另存为：\n%1\n\n"
          "岚匣相册已新建本地缓存，正在从服务器重新同步相册。");
    // The same damage, but with no new cache yet: it says that one will be made once there is
    // room. Using it after a new cache exists, or the text above before one does, would tell the
    // user something untrue.
    case IDS_CACHE_SET_ASIDE_NO_ROOM:
      // The last two pieces break in the middle of a sentence. Chinese has no space between words,
      // so a space at either side of the break would show up as a gap in the message.
      return QStringLiteral(
          "本地缓存的数据库已损坏或无法识别，已另存为：\n%1\n\n"
          "磁盘已满或无法写入，暂时无法新建本地缓存。腾出空间后，岚匣相册将新建本地缓存并从服务器"
          "重新同步相册。");
    // %1 is a number of photos here. In the next two texts it is the list of the photos
    // themselves, placed on a new line after the colon.
    case IDS_CACHE_UPLOADS_KEPT: return QStringLiteral("等待上传的%1张照片已保留，将继续上传。");
    case IDS_CACHE_UPLOADS_WAITING:
      return QStringLiteral(
          "以下等待上传的照片已从原缓存中读出，新建本地缓存后将继续上传，无需重新导入：\n%1");
    // Unlike the text before it, this one asks for the photos to be imported again, so it is only
    // right for photos that could not be read back out of the old cache.
    case IDS_CACHE_UPLOADS_LOST:
      return QStringLiteral("以下等待上传的照片无法从原缓存中读出，请重新导入：\n%1");
    // 另有 means "a further", so this fits after a list of photos that could be named. With no such
    // list before it the word has nothing to refer to, and IDS_CACHE_UPLOADS_UNNAMED_ONLY, which
    // opens with a plain 有, is the one to use.
    case IDS_CACHE_UPLOADS_UNNAMED:
      return QStringLiteral("另有%1张等待上传的照片无法读出，请重新导入。");
    case IDS_CACHE_UPLOADS_UNNAMED_ONLY:
      return QStringLiteral("有%1张等待上传的照片无法读出，请重新导入。");
    // For a known number of unsent changes that were lost. When even the number cannot be read,
    // IDS_CACHE_CHANGES_UNKNOWN says so without a marker, so that no made-up count is shown.
    case IDS_CACHE_CHANGES_LOST:
      return QStringLiteral(
          "有%1项尚未发送到服务器的修改无法从原缓存中读出，请在同步后检查并重新修改。");
    case IDS_CACHE_CHANGES_UNKNOWN:
      return QStringLiteral(
          "原缓存中尚未发送到服务器的修改无法读出，请在同步后检查最近的修改是否还在。");
    // The weakest of the upload messages: it does not claim that photos were lost, only that
    // nobody can tell whether any were waiting, and leaves it to the user to compare after the
    // sync.
    case IDS_CACHE_UPLOADS_UNREADABLE:
      return QStringLiteral(
          "原缓存无法读取，无法得知其中是否有等待上传的照片。导入后尚未上传完成的照片，"
          "如果同步后不在相册中，请重新导入。");
    // A heading that ends in a colon and needs the lost items after it, such as those worded from
    // IDS_CACHE_NOT_KEPT_PHOTOS on. The next id says the same of the previous run, and
    // IDS_CACHE_KEPT_FILE_LOST gives no cause at all.
    case IDS_CACHE_NOT_KEPT_AT_EXIT:
      return QStringLiteral("磁盘已满或无法写入，以下内容未能保存到本地缓存：");
    case IDS_CACHE_NOT_KEPT_LAST_RUN:
      return QStringLiteral("上次运行时磁盘已满或无法写入，以下内容未能保存到本地缓存：");
    // %1 is the path to which the damaged file was moved. The closing sentence says that the
    // readable part has already been written to the cache, so the text is only true after that has
    // been done.
    case IDS_CACHE_KEPT_FILE_DAMAGED:
      return QStringLiteral(
          "上次运行时未能写入本地缓存的内容保存在文件中，但该文件已损坏，已另存为：\n%1\n"
          "其中能读出的内容已写入本地缓存。");
    case IDS_CACHE_KEPT_FILE_LOST: return QStringLiteral("以下内容未能保存到本地缓存：");
    case IDS_CACHE_KEPT_FILE_UNKNOWN: return QStringLiteral("无法得知文件中还有哪些内容。");
    // %1 is the folder, not a file. The message covers a full disk, a read-only one and missing
    // rights together, and promises that work goes on by itself once writing is possible.
    case IDS_CACHE_CANNOT_STORE:
      return QStringLiteral(
          "无法写入本地缓存所在的文件夹（磁盘已满、只读或没有写入权限）：\n%1\n\n"
          "在此之前无法显示相册，也无法导入照片；可以写入后将自动继续。");
    // The photos follow the colon on the same line, and the \n starts the advice on the next. This
    // is a passing state, in which saving is still to happen; IDS_CACHE_NOT_KEPT_PHOTOS is for
    // photos that must be imported again.
    case IDS_CACHE_IMPORTS_WAIT:
      return QStringLiteral(
          "磁盘已满或无法写入，导入的照片暂时无法保存到本地缓存：%1\n腾出空间后将自动保存。");
    case IDS_CACHE_NOT_KEPT_PHOTOS: return QStringLiteral("导入的照片（请重新导入）：%1");
    case IDS_CACHE_NOT_KEPT_ALBUMS: return QStringLiteral("导入时新建的相册：%1");
    // The number counts photos, not export tasks: one export of 40 photos reads 40张照片的导出任务.
    case IDS_CACHE_NOT_KEPT_EXPORTS: return QStringLiteral("%1张照片的导出任务");
    case IDS_CACHE_NOT_KEPT_OTHER:
      return QStringLiteral("%1项来自服务器的相册信息（下次同步时重新获取）");
    // The Chinese enumeration comma, which takes no space after it. Together with the next text it
    // gives shortened lists: five names of which three are shown become 甲、乙、丙等（另有2项）, so %1 there
    // is the number left out, not the total.
    case IDS_NAME_LIST_SEPARATOR: return QStringLiteral("、");
    case IDS_NAME_LIST_MORE: return QStringLiteral("等（另有%1项）");
    // %1 is the settings file and %2 the reason. The reason is set inside full-width parentheses,
    // which is why the four reasons further down, such as 文件过大, are bare phrases without a full
    // stop.
    case IDS_PROFILE_UNREADABLE_TEXT:
      return QStringLiteral("无法读取本地缓存设置文件：\n%1\n（%2）");
    // Shows the folder recorded in the unreadable file when it could still be made out; the next
    // text is the counterpart for when it could not, and so has no marker.
    case IDS_PROFILE_UNREADABLE_NAMES: return QStringLiteral("文件中记录的本地缓存目录是：\n%1");
    case IDS_PROFILE_UNREADABLE_NAMES_NONE:
      return QStringLiteral("无法得知文件中记录的本地缓存目录。");
    case IDS_PROFILE_UNREADABLE_NOT_A_FILE: return QStringLiteral("它不是普通文件");
    case IDS_PROFILE_UNREADABLE_TOO_LARGE: return QStringLiteral("文件过大");
    case IDS_PROFILE_UNREADABLE_CANNOT_READ: return QStringLiteral("文件无法读取");
    case IDS_PROFILE_UNREADABLE_NOT_SETTINGS: return QStringLiteral("文件内容不是有效的设置");
    case IDS_PROFILE_USE_NAMED_FOLDER: return QStringLiteral("使用该目录");
    case IDS_PROFILE_CHOOSE_AGAIN: return QStringLiteral("重新选择");
    case IDS_PROFILE_QUIT: return QStringLiteral("退出");
    case IDS_ACCOUNT_TITLE: return QStringLiteral("帐号管理");
    // Ends in a dash and a space because something is appended to it. IDS_ACCOUNT_TITLE is the
    // same title for use on its own.
    case IDS_ACCOUNT_DIALOG_TITLE: return QStringLiteral("帐号管理 - ");
    case IDS_ACCOUNT_EMAIL_LOGIN_CAPTION: return QStringLiteral("邮箱帐号：");
    case IDS_ACCOUNT_PHONE_LOGIN_CAPTION: return QStringLiteral("手机帐号：");
    case IDS_ACCOUNT_LOGIN_CAPTION: return QStringLiteral("帐号：");
    case IDS_ACCOUNT_CHANGE_PASSWORD: return QStringLiteral("修改密码");
    case IDS_ACCOUNT_NICKNAME_CAPTION: return QStringLiteral("昵称：");
    case IDS_ACCOUNT_GENDER_CAPTION: return QStringLiteral("性别：");
    case IDS_ACCOUNT_MALE: return QStringLiteral("男");
    case IDS_ACCOUNT_FEMALE: return QStringLiteral("女");
    case IDS_ACCOUNT_MOBILE_CAPTION: return QStringLiteral("手机：");
    case IDS_ACCOUNT_ADD_MOBILE: return QStringLiteral("添加验证手机");
    case IDS_ACCOUNT_EMAIL_CAPTION: return QStringLiteral("邮箱：");
    case IDS_ACCOUNT_ADD_EMAIL: return QStringLiteral("添加验证邮箱");
    case IDS_ACCOUNT_SERVICE_ID_CAPTION: return QStringLiteral("服务ID：");
    case IDS_ACCOUNT_SAVE: return QStringLiteral("保存");
    case IDS_ACCOUNT_VERIFY: return QStringLiteral("验证");
    case IDS_ACCOUNT_MANAGE: return QStringLiteral("管理");
    case IDS_ACCOUNT_SOURCE_CAPTION: return QStringLiteral("帐号来源：");
    case IDS_ACCOUNT_PARTNER_EMAIL_CAPTION: return QStringLiteral("邮箱：");
    case IDS_ACCOUNT_VERIFY_EMAIL: return QStringLiteral("验证邮箱");
    case IDS_ACCOUNT_VERIFY_MOBILE: return QStringLiteral("验证手机");
    case IDS_ACCOUNT_SOURCE_KORVEX: return QStringLiteral("柯维网");
    case IDS_ACCOUNT_SOURCE_OWN: return QStringLiteral("岚匣相册");
    case IDS_ACCOUNT_SOURCE_MIRVEL: return QStringLiteral("米维");
    // This and the next text are font family names, as Chinese Windows lists them, not words for
    // the user to read. Translating or rewording them would ask for a font that does not exist.
    case IDS_ACCOUNT_BUTTON_FACE: return QStringLiteral("微软雅黑");
    case IDS_ACCOUNT_BUTTON_FALLBACK_FACE: return QStringLiteral("宋体");
    // The limit of 20 characters is only words here; the text has to be changed along with
    // whatever check leads to it.
    case IDS_ACCOUNT_NICKNAME_TOO_LONG: return QStringLiteral("昵称必须在20个字符以内！");
    case IDS_ACCOUNT_SAVING: return QStringLiteral("帐号信息更新中，请等待。");
    case IDS_ACCOUNT_SAVED: return QStringLiteral("帐号信息更新成功！");
    case IDS_ACCOUNT_SAVE_FAILED: return QStringLiteral("帐号信息更新失败！");
    case IDS_ACCOUNT_DOWNLOAD_FAILED: return QStringLiteral("帐号信息获取失败！");
    case IDS_AVATAR_UPDATE_FAILED: return QStringLiteral("头像更新失败！");
    case IDS_AVATAR_BAD_FORMAT: return QStringLiteral("文件格式不符合要求！");
    case IDS_AVATAR_UPDATED: return QStringLiteral("头像更新成功！");
    case IDS_AVATAR_DOWNLOAD_FAILED: return QStringLiteral("头像获取失败！");
    case IDS_AVATAR_CHANGE: return QStringLiteral("修改头像");
    case IDS_AVATAR_CHANGING: return QStringLiteral("正在修改头像…");
    // Has the form Qt's file dialogs read: a description, then patterns in parentheses, parted by
    // spaces. The words may be reworded, but the parentheses must stay the ASCII ones and the
    // patterns must stay as they are, or the filter no longer matches files.
    case IDS_AVATAR_FILE_FILTER: return QStringLiteral("JPEG与PNG图像文件(*.jpg *.jpeg *.png)");
    case IDS_SPACE_CAPTION: return QStringLiteral("空间：");
    // Used space first, then the total, with GB in the text, so plain numbers go in: 1 and 5 give
    // 已使用1GB，共5GB. In the next text the unit is left out and has to come with each value.
    case IDS_SPACE_INITIAL_FORMAT: return QStringLiteral("已使用%1GB，共%2GB");
    case IDS_SPACE_USED_FORMAT: return QStringLiteral("已使用%1，共%2");
    case IDS_SPACE_EXPAND: return QStringLiteral("空间扩容");
    case IDS_BACK_HOME: return QStringLiteral("返回首页");
    case IDS_PASSWORD_OLD_CAPTION: return QStringLiteral("原密码：");
    case IDS_PASSWORD_NEW_CAPTION: return QStringLiteral("新密码：");
    case IDS_PASSWORD_REPEAT_CAPTION: return QStringLiteral("再次输入新密码：");
    case IDS_PASSWORD_CONFIRM: return QStringLiteral("确定");
    case IDS_PASSWORD_EMPTY: return QStringLiteral("密码输入框不能为空！");
    // The range 6-24 is written out here, in IDS_PASSWORD_LENGTH and in IDS_LOGIN_PASSWORD_LENGTH.
    // The three must be changed together, or the user reads different rules when signing in and
    // when changing the password.
    case IDS_PASSWORD_ILLEGAL:
      return QStringLiteral("密码输入框内含有非法字符！请输入6-24位字母、数字、或符号！");
    case IDS_PASSWORD_LENGTH: return QStringLiteral("密码必须是6-24个字符！");
    case IDS_PASSWORD_MISMATCH: return QStringLiteral("两次输入的新密码不相同！");
    case IDS_PASSWORD_UNCHANGED: return QStringLiteral("新密码和原密码相同！");
    case IDS_PASSWORD_CHANGING: return QStringLiteral("密码更改中，请稍候。");
    case IDS_PASSWORD_CHANGED: return QStringLiteral("密码更改成功！");
    case IDS_PASSWORD_CHANGE_FAILED: return QStringLiteral("密码更改失败！");
    case IDS_VERIFY_ACCOUNT_CAPTION: return QStringLiteral("帐号：");
    case IDS_VERIFY_EMAIL_CAPTION: return QStringLiteral("邮箱：");
    case IDS_VERIFY_SEND_MAIL: return QStringLiteral("发送邮件");
    case IDS_VERIFY_CODE_CAPTION: return QStringLiteral("验证码：");
    case IDS_VERIFY_EMAIL_EMPTY: return QStringLiteral("邮箱不能为空！");
    case IDS_VERIFY_EMAIL_INVALID: return QStringLiteral("非法的邮箱，请输入有效邮箱！");
    case IDS_VERIFY_CODE_REQUESTING: return QStringLiteral("正在获取邮箱验证码，请等待。");
    case IDS_VERIFY_CODE_SENT: return QStringLiteral("验证码已发送！");
    case IDS_VERIFY_CODE_SEND_FAILED: return QStringLiteral("验证码发送失败，请稍后重试！");
    case IDS_VERIFY_CODE_TOO_OFTEN: return QStringLiteral("获取验证码操作过于频繁，请稍后再试！");
    case IDS_VERIFY_EMAIL_TAKEN: return QStringLiteral("此邮箱已经被验证，请更换邮箱！");
    case IDS_VERIFY_CODE_EMPTY: return QStringLiteral("验证码不能为空！");
    case IDS_VERIFY_CODE_INVALID: return QStringLiteral("验证码错误，请输入有效验证码！");
    case IDS_VERIFY_VERIFYING: return QStringLiteral("正在验证邮箱，请等待。");
    case IDS_VERIFY_DONE: return QStringLiteral("邮箱验证成功！");
    case IDS_VERIFY_FAILED: return QStringLiteral("邮箱验证失败！");
    // Says that the code is wrong or has expired and offers both ways on, typing it again or
    // sending a new mail. IDS_VERIFY_CODE_INVALID speaks only of a wrong code, and
    // IDS_VERIFY_FAILED gives no reason.
    case IDS_VERIFY_CODE_REJECTED:
      return QStringLiteral("邮箱验证失败：验证码不正确或已过期，请重新输入或重新发送邮件。");
    case IDS_VERIFY_SERVER_ERROR: return QStringLiteral("验证邮箱时服务器发生错误，请稍后再试！");
    case IDS_LOGIN_TITLE: return QStringLiteral("用户登录");
    case IDS_LOGIN_OWN_ACCOUNT_TAB: return QStringLiteral("岚匣帐号");
    case IDS_LOGIN_ACCOUNT_LABEL: return QStringLiteral("帐号");
    case IDS_LOGIN_PASSWORD_LABEL: return QStringLiteral("密码");
    case IDS_LOGIN_REMEMBER_PASSWORD: return QStringLiteral("记住密码");
    case IDS_LOGIN_AUTO_LOGIN: return QStringLiteral("自动登录");
    case IDS_LOGIN_REGISTER_LINK: return QStringLiteral("注册帐号");
    case IDS_LOGIN_FIND_PASSWORD_LINK: return QStringLiteral("找回密码");
    case IDS_LOGIN_EMPTY_FIELDS: return QStringLiteral("用户名、密码不能为空！");
    case IDS_LOGIN_ID_TOO_LONG: return QStringLiteral("用户名长度过长！");
    case IDS_LOGIN_PASSWORD_LENGTH: return QStringLiteral("密码长度必须为6-24位！");
    case IDS_LOGIN_STATUS_FAILED: return QStringLiteral("登录失败");
    case IDS_LOGIN_STATUS_VERSION_UNSUPPORTED: return QStringLiteral("您所使用的版本不被支持");
    case IDS_LOGIN_STATUS_NETWORK_ERROR:
      return QStringLiteral("网络超时，请检查您的网络，或稍后重试");
    case IDS_LOGIN_SIGNING_IN: return QStringLiteral("正在登录，请稍候…");
    case IDS_LOGIN_STATUS_SERVER_ERROR: return QStringLiteral("服务器错误，请稍后再试");
    case IDS_LOGIN_STATUS_SECURITY_ERROR: return QStringLiteral("未知的服务器安全错误");
    // Names the user name and the password together, so the message does not tell which of the two
    // was wrong.
    case IDS_LOGIN_STATUS_WRONG_PASSWORD: return QStringLiteral("用户名或密码错误");
    case IDS_LOGIN_STATUS_CLOCK_WRONG:
      return QStringLiteral("本机的日期和时间不正确，请校准后重新登录");
    case IDS_TOP_BAR_FEEDBACK: return QStringLiteral("提反馈意见");
    case IDS_TOP_BAR_ABOUT: return QStringLiteral("关于岚匣相册");
    case IDS_TOP_BAR_MINIMIZE: return QStringLiteral("最小化");
    case IDS_TOP_BAR_MAXIMIZE: return QStringLiteral("最大化");
    case IDS_TOP_BAR_RESTORE: return QStringLiteral("还原");
    case IDS_TOP_BAR_CLOSE: return QStringLiteral("关闭");
    case IDS_TOP_BAR_MANAGE_TOOLTIP: return QStringLiteral("进入帐号管理页面");
    case IDS_TOP_BAR_MANAGE_LINK: return QStringLiteral("管理");
    case IDS_TOP_BAR_LOGOUT_LINK: return QStringLiteral("登出");
    case IDS_TOP_BAR_LOGOUT_TOOLTIP: return QStringLiteral("登出当前帐号");
    case IDS_ABOUT_TITLE: return QStringLiteral("关于岚匣相册");
    case IDS_ABOUT_RIGHTS: return QStringLiteral("版权所有 © 岚匣相册开发团队");
    // The trailing space parts the colon from the version number that follows it.
    case IDS_ABOUT_VERSION_PREFIX: return QStringLiteral("版本： ");
    case IDS_ABOUT_FEEDBACK_LINK: return QStringLiteral("我要提反馈意见");
    case IDS_UNSUPPORTED_FILES_TITLE: return QStringLiteral("系统提示");
    // Together with the next text this encloses a number: 有, 3, 个文件格式不符合要求。 They are two pieces
    // rather than one text with a marker, so the number is put between them, not filled in.
    case IDS_UNSUPPORTED_FILES_LEAD: return QStringLiteral("有");
    case IDS_UNSUPPORTED_FILES_TAIL: return QStringLiteral("个文件格式不符合要求。");
    case IDS_UNSUPPORTED_FILES_CAPTION: return QStringLiteral("不支持的图片");
    // One line of the list: %1 for the file and %2 for the reason. The short reasons below have no
    // full stop so that they can close such a line.
    case IDS_UNSUPPORTED_FILES_LINE: return QStringLiteral("%1：%2");
    case IDS_IMPORT_REFUSED_NOT_FOUND: return QStringLiteral("文件不存在");
    case IDS_IMPORT_REFUSED_EMPTY: return QStringLiteral("文件是空的");
    case IDS_IMPORT_REFUSED_NOT_REGULAR: return QStringLiteral("不是普通文件");
    case IDS_IMPORT_REFUSED_DAMAGED: return QStringLiteral("文件已损坏");
    case IDS_IMPORT_REFUSED_OTHER: return QStringLiteral("无法导入");
    case IDS_REMARK_TITLE: return QStringLiteral("备注");
    // The limit of 100 characters is stated only as words and limits nothing by itself.
    case IDS_REMARK_PLACEHOLDER: return QStringLiteral("给照片添加备注内容，限100字");

    case IDS_TITLE_DASH: return QStringLiteral(" - ");
    // Begins with a space so that it can be put straight after a title: 12 gives a space and then
    // (12).
    case IDS_ALBUM_TITLE_COUNT: return QStringLiteral(" (%1)");
    case IDS_ALBUM_TITLE_MINE: return QStringLiteral("我的相册");
    case IDS_ALBUM_TITLE_OTHERS: return QStringLiteral("我的其他相册");
    case IDS_ALBUM_TITLE_FRIENDS: return QStringLiteral("朋友的相册");
    case IDS_ALBUM_TITLE_OWNER_SUFFIX: return QStringLiteral("的相册");
    // Unlike the JPEG and PNG entry below, this one and IDS_IMPORT_FILTER_RAW carry no patterns in
    // parentheses, so alone they do not say which files match.
    case IDS_IMPORT_FILTER_IMAGES: return QStringLiteral("图像文件");
    case IDS_IMPORT_FILTER_JPEG_PNG: return QStringLiteral("JPEG与PNG(*.jpg *.jpeg *.png)");
    case IDS_IMPORT_FILTER_RAW: return QStringLiteral("RAW格式");
    // The album's name falls in the middle of the sentence without quotation marks around it. The
    // next text takes a number of photos in its marker instead.
    case IDS_EXPORT_ALBUM_PROMPT: return QStringLiteral("请选择用于存储相册%1图片的目标文件夹：");
    case IDS_EXPORT_PHOTOS_PROMPT: return QStringLiteral("请选择照片的存储路径（%1张）：");
    case IDS_EXPORT_PHOTOS_TEXT: return QStringLiteral("导出照片");
    case IDS_EXPORT_NO_ALBUM_TITLE: return QStringLiteral("导出相册");
    case IDS_EXPORT_NO_ALBUM_TEXT:
      return QStringLiteral("请首先在左侧列表中选择需要导出照片的相册。");
    case IDS_ALBUMS_BACK_HOME: return QStringLiteral("返回首页");
    case IDS_ALBUMS_OPEN: return QStringLiteral("打开");
    case IDS_ALBUMS_ADD_PHOTO: return QStringLiteral("添加照片");
    case IDS_ALBUMS_SHARE: return QStringLiteral("分享");
    case IDS_ALBUMS_SHARE_ALBUM: return QStringLiteral("分享相册");
    case IDS_ALBUMS_RENAME: return QStringLiteral("重命名");
    case IDS_ALBUMS_DOWNLOAD: return QStringLiteral("下载");
    case IDS_ALBUMS_DELETE: return QStringLiteral("删除");
    case IDS_ALBUMS_CREATE: return QStringLiteral("创建相册");
    case IDS_ALBUMS_REFUSE: return QStringLiteral("拒绝该分享");
    case IDS_ALBUMS_EMPTY_LINK: return QStringLiteral("创建新相册");
    case IDS_ALBUMS_EMPTY_MINE: return QStringLiteral("您还没有创建相册哦！");
    case IDS_ALBUMS_EMPTY_SHARED: return QStringLiteral("还没有朋友给您分享相册哦！");
    case IDS_ALBUMS_SYNCING: return QStringLiteral("正在同步相册，请稍候…");
    case IDS_ALBUMS_CANNOT_STORE:
      return QStringLiteral("无法写入本地缓存（磁盘已满、只读或没有写入权限），暂时无法显示相册。");
    case IDS_ALBUMS_SYNC_WAITING: return QStringLiteral("暂时无法连接服务器，正在自动重试…");
    case IDS_ALBUMS_SYNC_SERVICE_WAITING: return QStringLiteral("服务器暂时出错，正在自动重试…");
    // The \n puts the question on a line of its own, below the warning that the album on the
    // server is deleted as well.
    case IDS_ALBUMS_DELETE_TEXT:
      return QStringLiteral("在删除此相册后，您网络上的相册也将会同时被删除。\n确认要继续吗？");
    case IDS_ALBUMS_REFUSE_TITLE: return QStringLiteral("拒绝分享");
    case IDS_ALBUMS_REFUSE_TEXT:
      return QStringLiteral("在拒绝该分享相册后，将不能再查看其中的所有照片。\n确认要继续吗？");
    case IDS_ALBUMS_NEW_NAME: return QStringLiteral("新建相册");
    // The trailing space is there for the album's name, which comes after it.
    case IDS_SHARE_TITLE: return QStringLiteral("分享相册 ");
    case IDS_SHARE_TO: return QStringLiteral("分享给");
    case IDS_SHARE_ACCOUNT: return QStringLiteral("帐号");
    case IDS_SHARE_NICKNAME: return QStringLiteral("昵称");
    case IDS_SHARE_SOURCE: return QStringLiteral("来源");
    case IDS_SHARE_CHOOSE_CONTACTS: return QStringLiteral("选择联系人");
    case IDS_SHARE_CHOOSE: return QStringLiteral("选择");
    case IDS_SHARE_INVITE: return QStringLiteral("邀请好友");
    case IDS_SHARE_NO_CONTACTS: return QStringLiteral("您还没有联系人哦！");

    case IDS_PAGE_BACK_HOME: return QStringLiteral("返回首页");
    case IDS_TASK_PAGE_TITLE: return QStringLiteral("任务列表");
    case IDS_TASK_START_ALL: return QStringLiteral("全部开始");
    case IDS_TASK_STOP_ALL: return QStringLiteral("全部停止");
    case IDS_TASK_CANCEL_TOOLTIP: return QStringLiteral("撤消");
    case IDS_TASK_UPLOAD_SECTION: return QStringLiteral("上传进度");
    case IDS_TASK_DOWNLOAD_SECTION: return QStringLiteral("下载进度");
    case IDS_TASK_RETRY: return QStringLiteral("重试");
    case IDS_TASK_CLEAR: return QStringLiteral("清除");
    case IDS_TASK_STOPPED: return QStringLiteral("已停止");
    case IDS_TASK_WAITING: return QStringLiteral("等待…");
    case IDS_TASK_EMPTY: return QStringLiteral("目前没有进行中的任务");
    // Speaks of all tasks. The next text limits itself to the waiting ones, for when others are
    // not held up. The same pair follows for a server that answers with errors rather than one
    // that cannot be reached.
    case IDS_TASK_WAITING_FOR_NETWORK: return QStringLiteral("暂时无法连接服务器，任务将自动重试…");
    case IDS_TASK_WAITING_ONES_FOR_NETWORK:
      return QStringLiteral("暂时无法连接服务器，等待中的任务将自动重试…");
    case IDS_TASK_WAITING_FOR_SERVICE: return QStringLiteral("服务器暂时出错，任务将自动重试…");
    case IDS_TASK_WAITING_ONES_FOR_SERVICE:
      return QStringLiteral("服务器暂时出错，等待中的任务将自动重试…");
    case IDS_TASK_ERROR_FILE_TOO_LARGE: return QStringLiteral("要上传的文件太大");
    case IDS_TASK_ERROR_CANNOT_OPEN_FILE: return QStringLiteral("无法打开文件");
    case IDS_TASK_ERROR_UNSUPPORTED_TYPE: return QStringLiteral("文件类型不支持");
    case IDS_TASK_ERROR_FILE_GONE: return QStringLiteral("文件不见了");
    case IDS_TASK_ERROR_NETWORK: return QStringLiteral("网络错误");
    case IDS_TASK_ERROR_SERVER: return QStringLiteral("服务器内部错误");
    case IDS_TASK_ERROR_ALBUM_GONE: return QStringLiteral("相册不存在");
    // Concerns the space of the user's account. IDS_TASK_EXPORT_ERROR_DISK_FULL is about the local
    // disk, so the two call for different remedies and must not be exchanged.
    case IDS_TASK_ERROR_NO_FREE_SPACE: return QStringLiteral("您的可用空间不足");
    case IDS_TASK_ERROR_PHOTO_GONE: return QStringLiteral("照片不存在");
    case IDS_TASK_EXPORT_ERROR_DOWNLOAD: return QStringLiteral("下载失败");
    case IDS_TASK_EXPORT_ERROR_SAVE: return QStringLiteral("无法保存文件");
    case IDS_TASK_EXPORT_ERROR_DISK_FULL: return QStringLiteral("磁盘空间不足");
    case IDS_TASK_EXPORT_ERROR_READ_ONLY: return QStringLiteral("文件夹不可写入");
    case IDS_TASK_EXPORT_ERROR_FOLDER_GONE: return QStringLiteral("文件夹不见了");
    // Sums up several failures in one number; it names neither the photos nor the reasons.
    case IDS_TASK_EXPORT_SUMMARY: return QStringLiteral("%1张照片未能导出");
    case IDS_CONTACT_PAGE_TITLE: return QStringLiteral("联系人管理");
    case IDS_CONTACT_ADD: return QStringLiteral("添加联系人");
    case IDS_CONTACT_INVITE: return QStringLiteral("邀请好友");
    case IDS_CONTACT_EMPTY: return QStringLiteral("您还没有联系人哦！");
    case IDS_CONTACT_ACCOUNT_HEADER: return QStringLiteral("帐号");
    case IDS_CONTACT_NICKNAME_HEADER: return QStringLiteral("昵称/显示名");
    case IDS_CONTACT_EDIT: return QStringLiteral("编辑");
    case IDS_CONTACT_DELETE: return QStringLiteral("删除");
    case IDS_CONTACT_EDIT_TITLE: return QStringLiteral("编辑联系人");
    case IDS_CONTACT_ACCOUNT_LABEL: return QStringLiteral("帐号：");
    case IDS_CONTACT_NICKNAME_LABEL: return QStringLiteral("昵称：");
    case IDS_CONTACT_DELETE_TITLE: return QStringLiteral("删除联系人提示");
    case IDS_CONTACT_DELETE_QUESTION: return QStringLiteral("是否删除当前联系人？");
    case IDS_CONTACT_SEARCH: return QStringLiteral("搜索");
    case IDS_CONTACT_SEARCH_LABEL: return QStringLiteral("搜索联系人");
    case IDS_CONTACT_SEARCH_NICKNAME: return QStringLiteral("昵称");
    case IDS_CONTACT_SEARCH_SOURCE: return QStringLiteral("来源");
    case IDS_CONTACT_SEARCH_CHOOSE: return QStringLiteral("选择");

    case IDS_PHOTO_PREVIOUS: return QStringLiteral("上一张");
    case IDS_PHOTO_NEXT: return QStringLiteral("下一张");
    case IDS_EXIF_TITLE: return QStringLiteral("照片信息");
    case IDS_EXIF_NAME: return QStringLiteral("名字");
    case IDS_EXIF_SIZE: return QStringLiteral("尺寸");
    case IDS_EXIF_MAKE: return QStringLiteral("相机制造商");
    case IDS_EXIF_MODEL: return QStringLiteral("相机型号");
    case IDS_EXIF_TIME: return QStringLiteral("拍摄时间");
    case IDS_EXIF_FILE_TIME: return QStringLiteral("文件时间");
    case IDS_EXIF_ORIENTATION: return QStringLiteral("方向");
    case IDS_EXIF_EXPOSURE_PROGRAM: return QStringLiteral("曝光程序");
    case IDS_EXIF_SHUTTER: return QStringLiteral("快门速度");
    case IDS_EXIF_FOCAL_LENGTH: return QStringLiteral("焦距");
    case IDS_EXIF_MILLIMETRES: return QStringLiteral("毫米");
    // Uses the multiplication sign, not the letter x, with a space on both sides: 4000 and 3000
    // give 4000 × 3000.
    case IDS_EXIF_SIZE_FORMAT: return QStringLiteral("%1 × %2");
    case IDS_EXIF_SECONDS: return QStringLiteral("秒");
    // Goes before the number, so an aperture of 2.8 reads f/2.8, whereas the units for millimetres
    // and seconds go after theirs.
    case IDS_EXIF_APERTURE_PREFIX: return QStringLiteral("f/");
    // Starts with a space because it comes after a focal length. The 35 is part of the fixed
    // wording, not a value.
    case IDS_EXIF_35MM_EQUIVALENT: return QStringLiteral(" 相当于35毫米相机");
    case IDS_EXIF_APERTURE: return QStringLiteral("光圈");
    case IDS_EXIF_ISO: return QStringLiteral("ISO");
    case IDS_EXIF_EXPOSURE_BIAS: return QStringLiteral("曝光补偿");
    case IDS_EXIF_FLASH: return QStringLiteral("闪光灯");
    case IDS_EXIF_METERING: return QStringLiteral("测光模式");
    case IDS_EXIF_WHITE_BALANCE: return QStringLiteral("白平衡");
    case IDS_EXIF_LONGITUDE: return QStringLiteral("经度");
    case IDS_EXIF_LATITUDE: return QStringLiteral("纬度");
    // The four compass words end in a space and stand before the coordinate. They carry the sign
    // in words, so the figure after them should be given without a minus.
    case IDS_EXIF_EAST: return QStringLiteral("东经 ");
    case IDS_EXIF_WEST: return QStringLiteral("西经 ");
    case IDS_EXIF_NORTH: return QStringLiteral("北纬 ");
    case IDS_EXIF_SOUTH: return QStringLiteral("南纬 ");
    // Means that the value is not known, whereas IDS_EXIF_OTHER means a value that has no name of
    // its own here.
    case IDS_EXIF_UNKNOWN: return QStringLiteral("不知道");
    case IDS_EXIF_OTHER: return QStringLiteral("其它");
    // These ids cannot be reached by adding the raw Exif value to the first one: Exif numbers the
    // seven programs 1 to 4 and then 6 to 8, with 5 for the creative program, which has no text
    // here. Each value needs its own mapping.
    case IDS_EXIF_PROGRAM_MANUAL: return QStringLiteral("手动");
    case IDS_EXIF_PROGRAM_NORMAL: return QStringLiteral("程序");
    case IDS_EXIF_PROGRAM_APERTURE: return QStringLiteral("光圈优先");
    case IDS_EXIF_PROGRAM_SHUTTER: return QStringLiteral("快门优先");
    case IDS_EXIF_PROGRAM_ACTION: return QStringLiteral("运动");
    case IDS_EXIF_PROGRAM_PORTRAIT: return QStringLiteral("人像");
    case IDS_EXIF_PROGRAM_LANDSCAPE: return QStringLiteral("风光");
    case IDS_EXIF_FLASH_NONE: return QStringLiteral("未使用");
    case IDS_EXIF_FLASH_FIRED: return QStringLiteral("闪光");
    case IDS_EXIF_METERING_AVERAGE: return QStringLiteral("平衡");
    case IDS_EXIF_METERING_CENTRE: return QStringLiteral("中央平衡");
    case IDS_EXIF_METERING_SPOT: return QStringLiteral("点测光");
    case IDS_EXIF_METERING_MULTI_SPOT: return QStringLiteral("多点测光");
    case IDS_EXIF_METERING_PATTERN: return QStringLiteral("矩阵");
    case IDS_EXIF_METERING_PARTIAL: return QStringLiteral("区域测光");
    case IDS_EXIF_WB_AUTO: return QStringLiteral("自动");
    case IDS_EXIF_WB_MANUAL: return QStringLiteral("手动");
    case IDS_PHOTO_BACK_TO_ALBUM: return QStringLiteral("返回到相册页面");
    case IDS_PHOTO_CLOSE: return QStringLiteral("关闭");
    case IDS_PHOTO_DOWNLOAD: return QStringLiteral("下载照片");
    case IDS_PHOTO_ROTATE: return QStringLiteral("旋转照片");
    case IDS_PHOTO_ADD_NOTE: return QStringLiteral("添加备注");
    case IDS_PHOTO_BEST_SIZE: return QStringLiteral("最佳尺寸");
    case IDS_PHOTO_ACTUAL_SIZE: return QStringLiteral("实际大小");
    // Follows the owner's name and ends in a dash for the part after it. IDS_PHOTO_TITLE_OWN is
    // the form for the user's own albums and takes no name in front.
    case IDS_PHOTO_TITLE_SHARED_SUFFIX: return QStringLiteral("的相册 - ");
    case IDS_PHOTO_TITLE_OWN: return QStringLiteral("我的相册 - ");
    case IDS_PHOTO_LOAD_FAILED: return QStringLiteral("照片加载失败");
    // --- Photo list page ---
    case IDS_PHOTOS_NOTE: return QStringLiteral("备注");
    case IDS_PHOTOS_SELECT_ALL: return QStringLiteral("全选");
    case IDS_PHOTOS_SET_COVER: return QStringLiteral("设为封面");
    case IDS_PHOTOS_TITLE_OTHERS: return QStringLiteral("我的其他相册");
    case IDS_PHOTOS_COUNT: return QStringLiteral(" (%1张)");
    // Photos first, people second: 12 and 3 give (12张，分享给3人) after the leading space. Both numbers
    // are written as digits, so swapping them would go unnoticed in the wording.
    case IDS_PHOTOS_COUNT_SHARED: return QStringLiteral(" (%1张，分享给%2人)");
    case IDS_PHOTOS_EMPTY_LINK: return QStringLiteral("上传照片");
    case IDS_PHOTOS_EMPTY: return QStringLiteral("相册里还没有照片哦！");
    case IDS_PHOTOS_DELETE_TEXT:
      return QStringLiteral("在删除此照片后，您网络上的照片也将会同时被删除\n确认要继续吗？");
    case IDS_PHOTOS_REFUSE_TITLE: return QStringLiteral("移除");
    case IDS_PHOTOS_REFUSE_TEXT:
      return QStringLiteral("在拒绝该分享相册后，您将无法再查看这些照片。\n确认要继续吗？");

    // The count of the ids, not a text. It has a case only so that the switch covers every
    // enumerator without a default; it leaves the switch and ends at the return below.
    case UI_TEXT_COUNT: break;
  }
  // Reached by UI_TEXT_COUNT and by a value with no case, such as an integer cast to the id type.
  // The result is a null QString, which also counts as empty, so a caller shows a blank instead of
  // failing.
  return QString();
}
