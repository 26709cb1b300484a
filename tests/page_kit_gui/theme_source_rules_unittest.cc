// Control and page sources name theme images, colours and texts by their
// constants: outside brindle/gui/themes/ (the manifest, the tables, the
// generators and the provider) and the text tables of the stand-alone
// helper programs (files named *_texts.h / *_texts.cc), no code under
// brindle/ holds a theme image id, a colour value or a Chinese text of its
// own. Comments may.

#include <set>
#include <string>
#include <vector>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "gtest/gtest.h"

namespace {

// A source split into its code (comments and literals blanked out) and its
// string and character literals, line numbers kept.
struct Source {
  QString code;
  struct Literal {
    int line;
    QString text;
  };
  std::vector<Literal> literals;
};

Source Split(const QString& text) {
  Source source;
  int line = 1;
  int i = 0;
  const int n = text.size();
  auto keep_newlines = [&](int from, int to) {
    for (int k = from; k < to; ++k) {
      if (text[k] == '\n') {
        ++line;
        source.code += '\n';
      }
    }
  };
  while (i < n) {
    const QChar c = text[i];
    const QChar next = i + 1 < n ? text[i + 1] : QChar();
    if (c == '/' && next == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && next == '*') {
      const int end = text.indexOf(QStringLiteral("*/"), i + 2);
      const int stop = end < 0 ? n : end + 2;
      keep_newlines(i, stop);
      i = stop;
    } else if (c == 'R' && next == '"' && (i == 0 || !text[i - 1].isLetterOrNumber())) {
      // A raw string: R"delim( ... )delim".
      const int open = text.indexOf('(', i + 2);
      const QString close = ")" + text.mid(i + 2, open - i - 2) + "\"";
      const int end = open < 0 ? -1 : text.indexOf(close, open);
      const int stop = end < 0 ? n : end + close.size();
      source.literals.push_back({line, text.mid(i, stop - i)});
      source.code += QStringLiteral("\"\"");
      keep_newlines(i, stop);
      i = stop;
    } else if (c == '"' || (c == '\'' && !(i > 0 && text[i - 1].isLetterOrNumber()))) {
      // A literal up to its unescaped closing quote (a quote after a digit
      // is a digit separator).
      int k = i + 1;
      while (k < n && text[k] != c && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      source.literals.push_back({line, text.mid(i, k + 1 - i)});
      source.code += QStringLiteral("\"\"");
      i = k + 1;
    } else {
      if (c == '\n') ++line;
      source.code += c;
      ++i;
    }
  }
  return source;
}

int LineOf(const QString& code, qsizetype offset) {
  return 1 + code.left(offset).count('\n');
}

// The theme's image ids (2000, the program icon, is left to the
// GetBitmapNamed rule: plain 2000 is too common a number).
std::set<int> ThemeIds() {
  std::set<int> ids;
  QFile file(QStringLiteral(BRINDLE_THEME_MANIFEST));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    bool ok = false;
    const int id = line.section(QRegularExpression("\\s+"), 0, 0).toInt(&ok);
    if (ok && id >= 5000) ids.insert(id);
  }
  return ids;
}

// "file:line: what" for every breach in `path`.
std::vector<std::string> Breaches(const QString& path, const std::set<int>& ids) {
  std::vector<std::string> found;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {path.toStdString() + ": cannot be read"};
  const Source source = Split(QString::fromUtf8(file.readAll()));
  auto report = [&](int line, const QString& what) {
    found.push_back(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(what).toStdString());
  };

  static const QRegularExpression number(QStringLiteral("\\b\\d{4}\\b"));
  for (auto m = number.globalMatch(source.code); m.hasNext();) {
    const auto match = m.next();
    if (ids.count(match.captured().toInt()))
      report(LineOf(source.code, match.capturedStart()), "theme image id " + match.captured());
  }
  static const QRegularExpression rules[] = {
      // An image by bare id.
      QRegularExpression(QStringLiteral("GetBitmapNamed\\s*\\(\\s*\\d")),
      // Colour values: 0xRRGGBB / 0xAARRGGBB, colours from numbers, Qt's
      // named colours (transparent is no colour).
      QRegularExpression(QStringLiteral("\\b0[xX](?:[0-9a-fA-F]{6}|[0-9a-fA-F]{8})\\b")),
      QRegularExpression(QStringLiteral("\\bQColor\\s*\\(\\s*(?:\\d|\")")),
      QRegularExpression(QStringLiteral("\\bqRgba?\\s*\\(")),
      QRegularExpression(QStringLiteral(
          "\\bQt::(?:black|white|darkGray|gray|lightGray|red|green|blue|cyan|magenta|yellow|"
          "darkRed|darkGreen|darkBlue|darkCyan|darkMagenta|darkYellow)\\b")),
  };
  for (const QRegularExpression& rule : rules) {
    for (auto m = rule.globalMatch(source.code); m.hasNext();) {
      const auto match = m.next();
      report(LineOf(source.code, match.capturedStart()), match.captured());
    }
  }
  static const QRegularExpression chinese(
      QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  static const QRegularExpression colour_name(QStringLiteral("^\"#[0-9a-fA-F]{3,8}\"$"));
  for (const Source::Literal& literal : source.literals) {
    if (literal.text.contains(chinese)) report(literal.line, "Chinese text " + literal.text);
    if (literal.text.contains(colour_name)) report(literal.line, "colour " + literal.text);
  }
  return found;
}

TEST(ThemeSourceRules, ScannerSeesCodeOnly) {
  const Source source =
      Split(QString::fromUtf8("int a = 6027;  // 6065 in a comment\n"
                              "/* 0xff000000\n 滚动 */ const char* s = \"打开 // not a comment\";\n"
                              "auto r = R\"x(0xff00ff00)x\"; int sep = 1'000; char q = '\\'';\n"));
  EXPECT_TRUE(source.code.contains("6027"));
  EXPECT_FALSE(source.code.contains("6065"));
  EXPECT_FALSE(source.code.contains("0xff"));
  EXPECT_FALSE(source.code.contains("not a comment"));
  EXPECT_TRUE(source.code.contains("1'000"));
  ASSERT_EQ(source.literals.size(), 3u);
  EXPECT_EQ(source.literals[0].line, 3);
  EXPECT_EQ(source.literals[0].text, QString::fromUtf8("\"打开 // not a comment\""));
  EXPECT_EQ(source.literals[1].text, QStringLiteral("R\"x(0xff00ff00)x\""));
  EXPECT_EQ(source.literals[2].text, QStringLiteral("'\\''"));
  EXPECT_EQ(LineOf(source.code, source.code.indexOf("6027")), 1);
}

TEST(ThemeSourceRules, ControlAndPageSourcesNameTheirThemeValues) {
  const std::set<int> ids = ThemeIds();
  ASSERT_GT(ids.size(), 100u);
  int files = 0;
  std::vector<std::string> breaches;
  QDirIterator it(QStringLiteral(BRINDLE_SOURCE_DIR "/brindle"),
                  {QStringLiteral("*.cc"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains(QStringLiteral("/brindle/gui/themes/"))) continue;
    if (path.endsWith(QStringLiteral("_texts.h")) || path.endsWith(QStringLiteral("_texts.cc")))
      continue;
    ++files;
    for (std::string& breach : Breaches(path, ids)) breaches.push_back(std::move(breach));
  }
  EXPECT_GT(files, 20) << "the scan found the sources";
  for (const std::string& breach : breaches) ADD_FAILURE() << breach;
}

}  // namespace
