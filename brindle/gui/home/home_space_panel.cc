/*
 * Shows how much storage is used and offers a link that requests an invitation. The space model is
 * the only source of figures: its change notice and the constructor both lead to Refresh, which
 * reads the model, updates the bar and text, and lays the children out again. The panel observes
 * the model from construction to destruction.
 */
#include "brindle/gui/home/home_space_panel.h"

#include <string>

#include <QLabel>
#include <QPalette>

#include "brindle/gui/controls/image_progress_bar.h"
#include "brindle/gui/home/home_layout.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_colors.h"
#include "brindle/gui/themes/ui_texts.h"

namespace {

const int kPanelWidth = 100;
const int kPanelHeight = 76;

}  // namespace

// Plain text keeps markup characters in `text` visible as typed. fromRgba keeps the alpha of
// `color`, which the QRgb constructor of QColor would drop.
QLabel* CreateHomeLabel(const QString& text, QRgb color, QWidget* parent) {
  QLabel* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setText(text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  label->setPalette(palette);
  return label;
}

HomeSpacePanel::HomeSpacePanel(const PageContext& context, BrindleThemeProvider& theme,
                               QWidget* parent)
    : QWidget(parent),
      model_(context.data().space_info()),
      invite_(context, Brindle::INVITE_FROM_HOME_SPACE) {
  model_->AddObserver(this);

  title_label_ = CreateHomeLabel(UiText(IDS_HOME_SPACE_TITLE), kHomeTitleTextColor, this);
  title_label_->setFont(GetHomeTitleFont(theme));
  progress_bar_ = new ImageProgressBar(theme, false, this);
  // This format takes two integers, while the one in Refresh takes two UTF-8 strings; the
  // placeholders in each text have to match.
  usage_label_ = CreateHomeLabel(
      QString::asprintf(UiText(IDS_HOME_SPACE_INITIAL_FORMAT).toUtf8().constData(), 0, 0),
      kHomeHintTextColor, this);
  expand_link_ = new Link(theme, UiText(IDS_HOME_SPACE_EXPAND), this);
  expand_link_->SetNormalColor(kHomeLinkColor);
  expand_link_->SetHighlightedColor(kHomeLinkColor);
  expand_link_->resize(expand_link_->sizeHint());
  expand_link_->set_listener(this);

  Refresh();
}

HomeSpacePanel::~HomeSpacePanel() { model_->RemoveObserver(this); }

// Needs all the children, so the constructor calls it last. Each figure is updated on its own: if
// the model has no percentage or no text, the bar or the label keeps what it showed before.
void HomeSpacePanel::Refresh() {
  SpaceInfoModel* model = model_;
  model->GetSpaceInfo(nullptr, nullptr, true);
  int32 percent = progress_bar_->percent();
  if (model->GetUsedPercent(&percent)) progress_bar_->SetPercent(percent);
  std::wstring total;
  std::wstring used;
  if (model->GetSpaceText(&total, &used)) {
    // Used comes before total here, the reverse of GetSpaceText's arguments.
    usage_label_->setText(
        QString::asprintf(UiText(IDS_HOME_SPACE_USAGE_FORMAT).toUtf8().constData(),
                          QString::fromStdWString(used).toUtf8().constData(),
                          QString::fromStdWString(total).toUtf8().constData()));
    usage_label_->resize(usage_label_->sizeHint());
  }
  Layout();
  update();
}

// The arguments are ignored, because Refresh reads the percentage and the texts from the model.
void HomeSpacePanel::OnSpaceInfoChanged(int64 total, int64 used) { Refresh(); }

void HomeSpacePanel::LinkClicked(Link* source, int event_flags) { invite_.RequestInvitation(); }

QSize HomeSpacePanel::sizeHint() const { return QSize(kPanelWidth, kPanelHeight); }

void HomeSpacePanel::resizeEvent(QResizeEvent* event) { Layout(); }

// Only the bar's height is taken from its hint; the panel's current width goes to the layout
// function, so this runs on every resize as well as after a text change.
void HomeSpacePanel::Layout() {
  const HomeSpacePanelLayout layout =
      LayOutHomeSpacePanel(title_label_->sizeHint(), progress_bar_->sizeHint().height(),
                           usage_label_->sizeHint(), expand_link_->sizeHint(), width());
  title_label_->setGeometry(layout.title);
  progress_bar_->setGeometry(layout.bar);
  usage_label_->setGeometry(layout.usage);
  expand_link_->setGeometry(layout.link);
}
