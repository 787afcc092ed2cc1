/*
 * Shows the message, input, file and list dialogs, which block until the user is done, and hands
 * answers back as a bool or an optional text. The waiting note works differently: it stays in
 * waiting_ from the first KeepWaiting until EndWaiting, and the caller's own loop keeps it drawn
 * by calling KeepWaiting again. No other state passes from one call to the next.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

// Constructor and destructor are defined here because the header only declares QProgressDialog,
// and the unique_ptr needs the whole type to delete it.
QtDialogs::QtDialogs() = default;
QtDialogs::~QtDialogs() = default;

bool QtDialogs::ShowMessage(QWidget* parent, const MessageRequest& request) {
    // Old message texts break their lines with long runs of spaces, which
    // filled the old box's lines to its width; here they become line breaks.
    static const QRegularExpression line_filler(QStringLiteral(" {8,}"));
    QString text = request.text;
    // A run of any length from 8 spaces up becomes one line break: 30 spaces give one, 7 stay as
    // they are.
    text.replace(line_filler, QStringLiteral("\n"));
    QMessageBox box(request.icon, request.caption, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (request.with_cancel) {
        box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    }
    box.setDefaultButton(ok);
    box.exec();
    // With "OK" alone, Escape and closing the box count as that button, so the result is true.
    // With "Abbrechen" they count as the reject button and give false.
    return box.clickedButton() == ok;
}

std::optional<QString> QtDialogs::AskText(QWidget* parent, const InputRequest& request) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.prompt);
    dialog.setTextValue(request.value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    // A fixed size, as the old input box had: window managers then draw no
    // resize handle along its bottom edge, and it maps at its final size.
    dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
    // An empty text confirmed with "OK" comes back as an empty string, so callers can tell it from
    // a cancelled dialog.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

std::optional<QString> QtDialogs::AskSaveFileName(QWidget* parent, const QString& caption,
                                                  const QString& suggested, const QString& filter) {
    const QString name = QFileDialog::getSaveFileName(parent, caption, suggested, filter);
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

// Only the first call builds the note; the text of later calls is not shown until EndWaiting has
// closed it.
bool QtDialogs::KeepWaiting(QWidget* parent, const QString& text) {
    if (!waiting_) {
        // Application-modal: while it waits, no other command can start.
        waiting_ = std::make_unique<QProgressDialog>(parent);
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        label->setFixedWidth(420);
        // The progress dialog takes ownership of the label.
        waiting_->setLabel(label);
        waiting_->setCancelButtonText(QStringLiteral("Abbrechen"));
        // Minimum and maximum both 0 make the bar move without showing a share done.
        waiting_->setRange(0, 0);
        waiting_->setWindowTitle(kWaitingCaption);
        waiting_->setWindowModality(Qt::ApplicationModal);
        waiting_->setMinimumDuration(0);
        waiting_->show();
    }
    // Handles what is pending for at most 50 ms and returns sooner when nothing is left, so it
    // does not pace the caller's loop. A click on "Abbrechen" is noticed in here.
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    return !waiting_->wasCanceled();
}

void QtDialogs::EndWaiting() {
    // Dropping the dialog also drops its cancelled state, so the next wait starts afresh. Without
    // an open note this does nothing.
    waiting_.reset();
}

bool QtDialogs::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    // Escape and closing the box answer "Nein", so true takes "Ja" itself.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void QtDialogs::ShowList(QWidget* parent, const ListRequest& request) {
    QDialog dialog(parent);
    dialog.setWindowTitle(request.caption);
    // The layout hands its widgets to the dialog, which deletes them as it leaves the scope.
    auto* layout = new QVBoxLayout(&dialog);
    if (!request.note.isEmpty()) {
        layout->addWidget(new QLabel(request.note));
    }
    auto* table = new QTableWidget(static_cast<int>(request.rows.size()),
                                   static_cast<int>(request.headers.size()));
    table->setHorizontalHeaderLabels(request.headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < static_cast<int>(request.rows.size()); ++r) {
        // A row shorter than the headers leaves its last cells empty, and a longer one is cut: of
        // 5 texts under 3 headers, 3 are shown.
        for (int c = 0; c < request.rows[r].size() && c < request.headers.size(); ++c) {
            table->setItem(r, c, new QTableWidgetItem(request.rows[r][c]));
        }
    }
    // Comes after filling, since the widths are measured on the cells.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close =
        buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::AcceptRole);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(640, 260);
    dialog.exec();
}
