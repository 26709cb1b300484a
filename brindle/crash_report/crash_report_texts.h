// The texts the crash reporter shows.

#ifndef BRINDLE_CRASH_REPORT_CRASH_REPORT_TEXTS_H_
#define BRINDLE_CRASH_REPORT_CRASH_REPORT_TEXTS_H_

namespace crash_report {

// The reporter decodes these with QString::fromUtf8, so the literals must stay UTF-8.
struct Texts {
  static constexpr const char kCaption[] = "我挂了";
  static constexpr const char kAskToSend[] = "我挂了！要发送崩溃报告吗？";
  static constexpr const char kNoRecord[] = "我挂了！没能收集崩溃报告。";
  static constexpr const char kRecordTitle[] = "崩溃报告";
  static constexpr const char kRecordHint[] = "请复制下面的崩溃报告，通过反馈页面发送给我们。";
  // The path is appended directly, so the separator belongs to this text.
  static constexpr const char kRecordLocation[] = "报告文件：";
  static constexpr const char kCopy[] = "复制";
  // Replaces kCopy on the button once the record is on the clipboard.
  static constexpr const char kCopied[] = "已复制";
  static constexpr const char kClose[] = "关闭";
};

}  // namespace crash_report

#endif  // BRINDLE_CRASH_REPORT_CRASH_REPORT_TEXTS_H_
