/*
 * Lets the user pick a day, an optional execution date and a file name, and shows beforehand which
 * of the day's orders would go into the SEPA file. Changes to any of these end in Refresh, which
 * asks the request's preview function again and rebuilds the list, the summary and the state of
 * the write button from its answer. The dialog writes no file itself: after it is accepted, the
 * caller reads the input through Choice.
 */
#include "SepaDayDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppError.h"

namespace {

QDateEdit* DateEdit(const QDate& date, const char* name) {
    auto* edit = new QDateEdit(date);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

}  // namespace

SepaDayDialog::SepaDayDialog(const SepaDayRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("SepaTag"));
    setWindowTitle(QStringLiteral("SEPA-Datei eines Tages"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    date_ = DateEdit(request.date, "Datum");
    form->addRow(QStringLiteral("&Datum der Anordnungen:"), date_);
    auto* execution_row = new QHBoxLayout;
    own_execution_ = new QCheckBox(QStringLiteral("&eigenes Ausführungsdatum:"));
    own_execution_->setObjectName(QStringLiteral("EigeneAusfuehrung"));
    execution_ = DateEdit(request.date, "Ausfuehrung");
    execution_->setMinimumDate(request.date);
    // Matches the unticked box: Choice ignores this date until the box is ticked.
    execution_->setEnabled(false);
    execution_row->addWidget(own_execution_);
    execution_row->addWidget(execution_);
    execution_row->addStretch();
    form->addRow(QStringLiteral("Ausführung:"), execution_row);
    layout->addLayout(form);

    orders_ = new QTreeWidget;
    orders_->setObjectName(QStringLiteral("Anordnungen"));
    orders_->setHeaderLabels({QStringLiteral("Empfänger"), QStringLiteral("Betrag"),
                              QStringLiteral("Ident"), QStringLiteral("In der Datei?")});
    orders_->setRootIsDecorated(false);
    // The reason an order stays out is what the clerk has to read whole.
    orders_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    orders_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    orders_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    orders_->header()->setStretchLastSection(true);
    orders_->setWordWrap(true);
    orders_->setMinimumSize(760, 220);
    layout->addWidget(orders_);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("Summe"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    auto* file_row = new QHBoxLayout;
    // The suggested name carries the day with the year first: 5 March 2024 gives
    // Ueberweisungen-2024-03-05.xml.
    file_ =
        new QLineEdit(QDir(request.folder)
                          .filePath(QStringLiteral("Ueberweisungen-%1.xml")
                                        .arg(request.date.toString(QStringLiteral("yyyy-MM-dd")))));
    file_->setObjectName(QStringLiteral("Datei"));
    auto* browse = new QPushButton(QStringLiteral("&Wählen …"));
    file_row->addWidget(new QLabel(QStringLiteral("Datei:")));
    file_row->addWidget(file_, 1);
    file_row->addWidget(browse);
    layout->addLayout(file_row);

    auto* buttons = new QDialogButtonBox;
    write_ = buttons->addButton(QStringLiteral("&Schreiben"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &SepaDayDialog::ChooseFile);
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        // The name follows the day only while it still starts like the suggested one, and its
        // folder is kept. A name of the user's own is left alone.
        const QString name = QFileInfo(file_->text()).fileName();
        if (name.startsWith(QStringLiteral("Ueberweisungen-"))) {
            file_->setText(QFileInfo(file_->text())
                               .dir()
                               .filePath(QStringLiteral("Ueberweisungen-%1.xml")
                                             .arg(date.toString(QStringLiteral("yyyy-MM-dd")))));
        }
        // A changed file name has already refreshed the list through textChanged, but a name that
        // stayed has not, so the call is needed here.
        Refresh();
    });
    connect(own_execution_, &QCheckBox::toggled, this, [this](bool on) {
        execution_->setEnabled(on);
        Refresh();
    });
    connect(execution_, &QDateEdit::dateChanged, this, &SepaDayDialog::Refresh);
    connect(file_, &QLineEdit::textChanged, this, &SepaDayDialog::Refresh);
    // Fills the list for the first time, and has to come last because Refresh uses all the widgets
    // made above.
    Refresh();
}

// Also used by Refresh, so the preview is asked with the same execution date the caller will get.
// Without the tick, execution stays unset.
SepaDayChoice SepaDayDialog::Choice() const {
    SepaDayChoice choice;
    choice.date = date_->date();
    if (own_execution_->isChecked()) {
        choice.execution = execution_->date();
    }
    choice.path = file_->text().trimmed();
    return choice;
}

// Starts from an empty list each time. If the preview throws an AppError, there are no rows, its
// message replaces the summary and writing is disabled.
void SepaDayDialog::Refresh() {
    orders_->clear();
    std::vector<SepaDayRow> rows;
    QString trouble;
    try {
        rows = request_.preview(date_->date(), Choice().execution);
    } catch (const AppError& error) {
        trouble = error.Message();
    }
    int taken = 0;
    int asked = 0;
    for (const SepaDayRow& row : rows) {
        // A refusal outweighs a question: an order with both is shown as "nein" and counts as left
        // out.
        const QString shown = !row.refusal.isEmpty() ? QStringLiteral("nein: ") + row.refusal
                              : !row.question.isEmpty()
                                  ? QStringLiteral("nach Rückfrage: ") + row.question
                                  : QStringLiteral("ja");
        // The item appends itself to the tree, which owns it and deletes it at the next clear.
        auto* item = new QTreeWidgetItem(orders_, {row.name, row.amount, row.ident, shown});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(3, shown);
        if (!row.refusal.isEmpty()) {
            item->setForeground(3, QColor(0xc0, 0, 0));
        } else if (!row.question.isEmpty()) {
            item->setForeground(3, QColor(0xb0, 0x60, 0));
            ++asked;
        } else {
            ++taken;
        }
    }
    // What is neither taken nor asked about was refused. Of 5 orders with 3 taken and 1 asked
    // about, 1 is left out, and the summary reads "3 von 5", "1 weitere" and "die übrigen".
    const int left_out = static_cast<int>(rows.size()) - taken - asked;
    QString summary =
        QStringLiteral("%1 von %2 Anordnungen kommen in die Datei").arg(taken).arg(rows.size());
    if (asked > 0) {
        summary += QStringLiteral(", %1 weitere nur nach Rückfrage beim Schreiben").arg(asked);
    }
    if (left_out > 0) {
        summary += QStringLiteral("; die übrigen bleiben draußen");
    }
    if (asked > 0 || left_out > 0) {
        summary += QStringLiteral(" (Grund in der letzten Spalte)");
    }
    // Trouble goes before the empty day, since after a failed preview the rows are empty as well.
    summary_->setText(!trouble.isEmpty() ? trouble
                      : rows.empty()
                          ? QStringLiteral("Am %1 ist keine Anordnung mit Betrag datiert.")
                                .arg(date_->date().toString(QStringLiteral("dd.MM.yyyy")))
                          : summary + u'.');
    // Orders that still need a question are enough to allow writing. A path of blanks counts as
    // none, just as Choice trims it.
    write_->setEnabled(taken + asked > 0 && !file_->text().trimmed().isEmpty());
}

void SepaDayDialog::ChooseFile() {
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("SEPA-Datei speichern"), file_->text(),
                                     QStringLiteral("SEPA-Dateien (*.xml)"));
    // A cancel keeps the path as it was. A new one reaches Refresh through the field's textChanged
    // signal.
    if (!chosen.isEmpty()) {
        file_->setText(chosen);
    }
}
