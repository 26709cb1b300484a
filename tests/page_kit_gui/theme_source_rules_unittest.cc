// Control and page sources name theme images, colours and texts by their
// constants: outside brindle/gui/themes/ (the manifest, the tables, the
// generators and the provider) and the text tables of the stand-alone
// helper programs (files named *_texts.h / *_texts.cc), no code under
// brindle/ holds a theme image id, a colour value or a Chinese text of its
// own. Comments may. Likewise controls and pages under brindle/gui/ place
// their children from the style tables (brindle/gui/themes/page_styles.h and
// the *_styles.h beside it) and named constants: no geometry call takes a
// pixel number of its own.

#include <algorithm>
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

int LineOf(const QString& code, qsizetype offset) { return 1 + code.left(offset).count('\n'); }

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

// The calls that place or size a child.
const QRegularExpression& GeometryCall() {
  static const QRegularExpression call(
      QStringLiteral("\\b(?:setGeometry|QRect(?:\\s+\\w+)?|resize|move|setFixedSize)\\s*\\("));
  return call;
}

// Whether `c` may stand beside a number that is a term of its own: the
// argument's edge, a sign or a bracket, a comma, a condition. (A factor, as
// in 2 * gap or width / 2, scales a named size.)
bool IsTermEdge(QChar c) { return c.isNull() || QStringLiteral("+-(),?:").contains(c); }

// The pixel numbers in the arguments of the geometry calls of `code`:
// every number other than 0 that is a term of its own (10, w - 15,
// std::max(0, h - 42)), as "line: call(...)".
std::vector<std::pair<int, QString>> LiteralGeometry(const QString& code) {
  std::vector<std::pair<int, QString>> found;
  static const QRegularExpression number(
      QStringLiteral("\\b(?:0[xX][0-9a-fA-F]+|\\d+(?:\\.\\d*)?)[fFuUlL]*\\b"));
  for (auto m = GeometryCall().globalMatch(code); m.hasNext();) {
    const auto match = m.next();
    const qsizetype start = match.capturedStart();
    if (start >= 5 && code.mid(start - 5, 5) == QStringLiteral("std::")) continue;
    // The arguments, up to the matching bracket.
    const qsizetype open = match.capturedEnd() - 1;
    qsizetype close = open;
    for (int depth = 0; close < code.size(); ++close) {
      if (code[close] == '(') ++depth;
      if (code[close] == ')' && --depth == 0) break;
    }
    const QString args = code.mid(open, close + 1 - open);
    for (auto n = number.globalMatch(args); n.hasNext();) {
      const auto literal = n.next();
      if (literal.captured().toDouble() == 0 &&
          !literal.captured().startsWith(QStringLiteral("0x")))
        continue;
      auto neighbour = [&args](qsizetype from, int step) {
        for (qsizetype k = from; k >= 0 && k < args.size(); k += step) {
          if (!args[k].isSpace()) return args[k];
        }
        return QChar();
      };
      if (IsTermEdge(neighbour(literal.capturedStart() - 1, -1)) &&
          IsTermEdge(neighbour(literal.capturedEnd(), 1))) {
        QString call = code.mid(start, close + 1 - start).simplified();
        found.push_back({LineOf(code, start), call});
        break;
      }
    }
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

TEST(ThemeSourceRules, GeometryScannerFindsPixelTerms) {
  struct Case {
    const char* code;
    bool breach;
  } cases[] = {
      {"a->setGeometry(0, 0, width(), height());", false},
      {"a->setGeometry(10, 32, 170, h);", true},
      {"a->setGeometry(x, y, std::max(0, h - 42), kRow);", true},
      {"a->setGeometry(QRect(QPoint(0, 0), sizeHint()));", false},
      {"QRect r(x, y, 2 * kGap, h / 2);", false},
      {"const QRect area(4, y, w, h);", true},
      {"QRect r = QRect(0, 0, 10, 10);", true},
      {"b->resize(kStyle.width, kStyle.height);", false},
      {"b->move(-1, 0);", true},
      {"w->setFixedSize(kSize + 4, kSize);", true},
      {"auto v = std::move(items[1]);", false},
      {"c->resize(width(), style.rows[2]);", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.breach, !LiteralGeometry(QString::fromUtf8(c.code)).empty()) << c.code;
  }
  const auto found = LiteralGeometry(QStringLiteral("int a;\n\nb->move(3, y);\n"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].first, 3);
  EXPECT_EQ(found[0].second, QStringLiteral("move(3, y)"));
}

TEST(ThemeSourceRules, ControlAndPageSourcesPlaceChildrenFromStyles) {
  const QString root = QStringLiteral(BRINDLE_SOURCE_DIR "/");
  int files = 0;
  std::vector<std::string> breaches;
  QDirIterator it(root + QStringLiteral("brindle/gui"),
                  {QStringLiteral("*.cc"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = path.mid(root.size());
    if (relative.startsWith(QStringLiteral("brindle/gui/themes/"))) continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    ++files;
    const auto found = LiteralGeometry(Split(QString::fromUtf8(file.readAll())).code);
    for (const auto& [line, call] : found) {
      breaches.push_back(
          QStringLiteral("%1:%2: literal geometry %3 (name it in "
                         "brindle/gui/themes/page_styles.h or a *_styles.h beside it)")
              .arg(relative)
              .arg(line)
              .arg(call)
              .toStdString());
    }
  }
  EXPECT_GT(files, 20) << "the scan found the sources";
  for (const std::string& breach : breaches) ADD_FAILURE() << breach;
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
