/*
 * Computes the window's size and position and creates its labels, controls and button row. A first
 * pass over the rows links each to the dialog and measures it, since the client size and label
 * column must be known before the second pass creates controls. showOk, centered and
 * enterNotSubmit are settled in between, because placement depends on centered. run must have set
 * window_ and owner_ beforehand.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogTemplate.h"

namespace Dialog {

// Sizes in pixels: margins 12 on every side, rows 6 apart, the button row 12 below the last row.
void DialogTemplate::layout()
{
  QDialog* w = window_;
  const QFont font = dialogFont();
  w->setFont(font);
  const QFontMetrics metrics(font);
  // The height of "!#@/" as the system measures a text: the font's cell height.
  const int textHeight = metrics.size(0, QStringLiteral("!#@/")).height();
  // A text height of 16 gives rows of 20 and, at four line heights, default buttons of 80.
  lineHeight_ = textHeight > 0 ? textHeight + 4 : 0;
  const int lh = lineHeight_;

  if (items.size() > 1)
    showOk = true;
  int widest = 300;
  // The 18 is both margins less the 6 that the last row adds too much: two rows of 20 give 18 + 26
  // + 26 = 70, which is 12 + 20 + 6 + 20 + 12.
  int running = 18;
  int widestLabel = 0;
  bool anyLabel = false;
  for (auto& item : items) {
    item->dialog = this;
    item->measure(metrics);
    widest = std::max(widest, item->width);
    // A height still 0 after measure means a plain one-line row; a row with its own height brings
    // up the OK button.
    if (item->height == 0)
      item->height = lh;
    else
      showOk = true;
    running += item->height + 6;
    if (!item->label.empty()) {
      anyLabel = true;
      widestLabel =
          std::max(widestLabel, metrics.horizontalAdvance(QString::fromStdWString(translateDialog(item->label))));
    }
  }
  int messageWidth = 0;
  if (message)
    messageWidth = metrics.horizontalAdvance(QString::fromStdWString(translateDialog(*message)));

  const int labelColumn = anyLabel ? widestLabel + 8 : 0;
  int clientWidth = widest + labelColumn + 24;
  // A non-zero mode overrides what the rows asked for: 1 forces OK, 2 and 3 remove it.
  if (buttonMode != 0)
    showOk = buttonMode == 1;
  const bool buttonRow = showOk || !buttons.empty() || message.has_value();
  int clientHeight = buttonRow ? running + 12 + lh : running;
  if (showOk || buttonMode == 3) {
    centered = true;
    // The flag is only set here, never cleared, so a dialog that set it before create keeps it.
    if (buttonMode == 3 || enableEnterSubmit() == 0)
      enterNotSubmit = true;
  }
  clientWidth = std::max(clientWidth, minimumWidth);
  clientHeight = std::max(clientHeight, minimumHeight);
  minimumWidth = clientWidth;
  minimumHeight = clientHeight;
  w->setFixedSize(clientWidth, clientHeight);
  w->move(placement(QSize(clientWidth, clientHeight)));

  int y = 12;
  for (auto& item : items) {
    const bool labelled = !item->label.empty();
    if (labelled) {
      auto* label = DialogItem::createControl<QLabel>(w, item->label, 0, 12, y, labelColumn, lh);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A row without a label also takes the label column: with a client width of 424 and a column
    // of 100, it gets x 12 and width 400, a labelled row x 112 and width 300.
    const int x = labelled ? 12 + labelColumn : 12;
    const int width = std::max(0, clientWidth - 24 - (labelled ? labelColumn : 0));
    item->create(w, x, y, width, item->height);
    y += item->height + 6;
  }

  // y already lies 6 below the last row, so 6 more make the gap of 12.
  const int top = y + 6;
  int x = 12;
  if (message) {
    auto* label = DialogItem::createControl<QLabel>(w, *message, 0, 12, top, messageWidth, lh);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    x = messageWidth + 24;
  }
  for (const Button& b : buttons) {
    if (!b.caption)
      continue;
    const int width = b.width > 0 ? b.width : lh * 4;
    // Keeps the right edge 12 inside the window: at a client width of 400, a button of 80 starts
    // at 308 at most.
    const int bx = std::min(x, clientWidth - width - 12);
    auto* button = DialogItem::createControl<QPushButton>(w, *b.caption, b.id, bx, top, width, lh);
    button->setAutoDefault(false);
    // The id is copied because b refers into buttons, which a callback may grow.
    QObject::connect(button, &QPushButton::clicked, button, [this, id = b.id] { command(id); });
    x += width + 12;
  }
  if (showOk) {
    const int width = lh * 4;
    auto* ok = DialogItem::createControl<QPushButton>(w, L"OK", kCommandOk, std::max(12, clientWidth - width - 12), top,
                                                      width, lh);
    ok->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, ok, [this] { command(kCommandOk); });
    okButton_ = ok;
  }
  initDialog();
}

QPoint DialogTemplate::placement(QSize outer) const
{
  QScreen* screen = nullptr;
  QRect ownerRect;
  if (owner_) {
    ownerRect = owner_->frameGeometry();
    screen = owner_->screen();
  }
  QPoint p;
  if (centered) {
    QRect around = ownerRect;
    if (around.isEmpty()) {
      QScreen* s = screen ? screen : QGuiApplication::primaryScreen();
      around = s ? s->availableGeometry() : QRect(0, 0, outer.width(), outer.height());
    }
    p = around.center() - QPoint(outer.width() / 2, outer.height() / 2);
  } else {
    p = popupPoint().value_or(QCursor::pos());
    if (!ownerRect.isEmpty()) {
      // QRect::right() is the last pixel inside, hence the + 1: an owner covering 0 to 999 lets a
      // dialog of 400 start at 600 at most.
      p.setX(std::min(p.x(), ownerRect.right() + 1 - outer.width()));
      p.setY(std::min(p.y(), ownerRect.bottom() + 1 - outer.height()));
    }
    // Never outside the screen the dialog opens on.
    QScreen* s = QGuiApplication::screenAt(p);
    // The shifted point may lie on no screen at all.
    if (!s)
      s = screen ? screen : QGuiApplication::primaryScreen();
    if (s) {
      const QRect area = s->availableGeometry();
      // The outer max wins when the dialog is larger than the screen, so its left and top edges
      // stay visible.
      p.setX(std::max(area.left(), std::min(p.x(), area.right() + 1 - outer.width())));
      p.setY(std::max(area.top(), std::min(p.y(), area.bottom() + 1 - outer.height())));
    }
  }
  return p;
}

} // namespace Dialog
