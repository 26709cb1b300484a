/*
 * Lets GoogleTest print Qt geometry and text values in failure messages. The overloads sit in the
 * global namespace beside the Qt types, where argument-dependent lookup finds them, and are inline
 * so that several test sources can include them. QRect shows its size, not its far corner.
 */
#ifndef TESTS_GUI_THEME_QT_PRINTERS_H_
#define TESTS_GUI_THEME_QT_PRINTERS_H_

#include <ostream>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Readable GoogleTest output for Qt values.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
  *os << "QSize(" << s.width() << ", " << s.height() << ")";
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
  *os << "QPoint(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QMargins& m, std::ostream* os) {
  *os << "QMargins(" << m.left() << ", " << m.top() << ", " << m.right() << ", " << m.bottom()
      << ")";
}
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#endif  // TESTS_GUI_THEME_QT_PRINTERS_H_
