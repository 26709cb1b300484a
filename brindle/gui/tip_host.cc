/*
 * Stretches one child over the whole host, when it is handed over and at every resize, and passes
 * on its size hint.
 */
#include "brindle/gui/tip_host.h"

TipHost::TipHost(QWidget* parent) : QWidget(parent) {}

TipHost::~TipHost() {}

QSize TipHost::sizeHint() const { return tip_ ? tip_->sizeHint() : QSize(); }

void TipHost::SetTipView(QWidget* tip) {
  tip_ = tip;
  tip_->setParent(this);
  tip_->setVisible(false);
  tip_->setGeometry(rect());
}

void TipHost::resizeEvent(QResizeEvent*) {
  if (tip_) tip_->setGeometry(rect());
}
