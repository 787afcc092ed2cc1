/*
 * Asks the user and shows messages through Qt's own dialogs, each placed over the window that
 * Parent picks. Most calls run a modal dialog in an event loop of its own and return once it is
 * closed, with a cancelled question giving an empty optional or the cautious answer. Two ways of
 * waiting differ from this. KeepWaiting is called again and again by code that waits itself, and
 * its note stays up between the calls until EndWaiting, while RunWithProgress moves the work to a
 * second thread and returns when that is done.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "SepaDayDialog.h"
#include "SettingsDialog.h"

namespace {

// There is no default branch, so a compiler can warn when a new MessageIcon is not handled here.
// None, like any value outside the list, ends at NoIcon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// What a file dialog returned: a name, or nothing when the user cancelled.
std::optional<QString> Chosen(const QString& name) {
    // Qt's file dialogs return an empty string on cancel, so an empty name can never be a choice.
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

// "Schließen" at the foot of a dialog that only shows something.
void AddCloseButton(QDialog& dialog, QBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox;
    QPushButton* close =
        buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::AcceptRole);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Adding the box to the layout also hands it to the dialog, which deletes it.
    layout->addWidget(buttons);
}

}  // namespace

// Constructor and destructor are defined here because waiting_ can delete its QProgressDialog only
// where that class is fully known; the header merely declares it.
QtDialogs::QtDialogs() = default;
QtDialogs::~QtDialogs() = default;

// The modal widget comes first: it blocks the other windows, so a new dialog has to stand over it.
// window_ is not owned and must stay valid for as long as it is set.
QWidget* QtDialogs::Parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    // A dialog of a window not yet shown stands on its own, centred on the screen.
    return window_ && window_->isVisible() ? window_ : nullptr;
}

bool QtDialogs::ShowMessage(const MessageRequest& request) {
    // Old message texts break their lines with long runs of spaces, which
    // filled the old box's lines to its width; here they become line breaks.
    static const QRegularExpression line_filler(QStringLiteral(" {8,}"));
    QString text = request.text;
    // Eight or more spaces in a row become one line break, while seven stay as they are.
    text.replace(line_filler, QStringLiteral("\n"));
    QMessageBox box(BoxIcon(request.icon), request.caption, text, QMessageBox::NoButton, Parent());
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (request.with_cancel) {
        box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    }
    box.setDefaultButton(ok);
    box.exec();
    // Escape on a lone OK counts as OK and gives true. With "Abbrechen" present, Escape chooses
    // that button and gives false.
    return box.clickedButton() == ok;
}

std::optional<QString> QtDialogs::AskText(const InputRequest& request) {
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.prompt);
    dialog.setTextValue(request.value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    // A fixed size, as the old input box had: window managers then draw no
    // resize handle along its bottom edge, and it maps at its final size.
    dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // An empty text confirmed with OK is an answer too, and differs from the empty optional of a
    // cancel.
    return dialog.textValue();
}

std::optional<QString> QtDialogs::AskSaveFileName(const QString& caption, const QString& suggested,
                                                  const QString& filter) {
    return Chosen(QFileDialog::getSaveFileName(Parent(), caption, suggested, filter));
}

// The first call opens the note, later ones only keep it alive and repainted. False means the user
// has cancelled, and the caller then has to stop waiting and call EndWaiting.
bool QtDialogs::KeepWaiting(const QString& caption, const QString& text) {
    // waiting_ must be tested first, since the label exists only as long as the dialog. The title
    // is renewed only together with a changed text.
    if (waiting_ && waiting_label_->text() != text) {
        // One command may wait for the table first and for the printer next.
        waiting_->setWindowTitle(caption);
        waiting_label_->setText(text);
    }
    if (!waiting_) {
        // Application-modal: while it waits, no other command can start.
        waiting_ = std::make_unique<QProgressDialog>(Parent());
        waiting_label_ = new QLabel(text);
        waiting_label_->setWordWrap(true);
        waiting_label_->setFixedWidth(420);
        waiting_->setLabel(waiting_label_);
        waiting_->setCancelButtonText(QStringLiteral("Abbrechen"));
        // An empty range makes the bar show activity without an end, as nobody knows how long the
        // wait will be.
        waiting_->setRange(0, 0);
        waiting_->setWindowTitle(caption);
        waiting_->setWindowModality(Qt::ApplicationModal);
        // Without this Qt would hold the dialog back for some seconds.
        waiting_->setMinimumDuration(0);
        waiting_->show();
    }
    // Handles what is pending, for 50 milliseconds at most, and returns at once when there is
    // nothing. It does not sleep, so the caller sets the pace of the waiting.
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    // A cancel sticks: further calls return false until EndWaiting removes the dialog.
    return !waiting_->wasCanceled();
}

void QtDialogs::EndWaiting() {
    // Deletes the label along with the dialog, and the next KeepWaiting builds both anew. Without
    // an open note this does nothing.
    waiting_.reset();
}

bool QtDialogs::AskYesNo(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, Parent());
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    // Enter and Escape both mean "Nein", so that only a deliberate "Ja" returns true.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// Returns the position of the chosen button in buttons. default_button must be a valid position,
// otherwise at() throws std::out_of_range, as it also does for an empty list.
int QtDialogs::AskChoice(const QString& caption, const QString& text, const QStringList& buttons,
                         int default_button) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, Parent());
    std::vector<QPushButton*> made;
    for (const QString& label : buttons) {
        made.push_back(box.addButton(label, QMessageBox::ActionRole));
    }
    box.setDefaultButton(made.at(default_button));
    // Escape counts as a click on the default button. With three buttons and default 2, Escape
    // gives 2 and a click on the second button gives 1.
    box.setEscapeButton(made.at(default_button));
    box.exec();
    const auto chosen = std::find(made.begin(), made.end(), box.clickedButton());
    return chosen == made.end() ? default_button : static_cast<int>(chosen - made.begin());
}

namespace {

// The list of request in dialog, sized to show every column; with
// checkable, each row starts with a box, ticked where checked says so.
QTableWidget* AddListTable(QDialog& dialog, QBoxLayout* layout, const ListRequest& request,
                           const std::vector<bool>* checked) {
    dialog.setWindowTitle(request.caption);
    if (!request.note.isEmpty()) {
        auto* note = new QLabel(request.note);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* table = new QTableWidget(static_cast<int>(request.rows.size()),
                                   static_cast<int>(request.headers.size()));
    table->setHorizontalHeaderLabels(request.headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab goes on to the buttons; Space ticks the box of the current row.
    table->setTabKeyNavigation(false);
    for (int r = 0; r < static_cast<int>(request.rows.size()); ++r) {
        // Stops at the shorter of row and headers: surplus values are dropped, and a short row
        // leaves its last cells without an item.
        for (int c = 0; c < request.rows[r].size() && c < request.headers.size(); ++c) {
            auto* item = new QTableWidgetItem(request.rows[r][c]);
            if (checked && c == 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // checked needs a flag for each row that has a first cell; at() throws when one is
                // missing.
                item->setCheckState(checked->at(static_cast<size_t>(r)) ? Qt::Checked
                                                                        : Qt::Unchecked);
            }
            table->setItem(r, c, item);
        }
    }
    layout->addWidget(table);
    // Measured in the fonts the dialog will show.
    dialog.ensurePolished();
    table->ensurePolished();
    table->horizontalHeader()->ensurePolished();
    // Comes after the filling and the polishing, because the widths depend on both the contents
    // and the final fonts.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // Every column shows without scrolling sideways, as far as the screen allows.
    // (A stretched last column is never narrower than the header's default.)
    int width = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < table->columnCount(); ++column) {
        const bool last = column == table->columnCount() - 1;
        // A last column of 60 pixels with a default section size of 100 counts as 100.
        width += last ? std::max(table->columnWidth(column),
                                 table->horizontalHeader()->defaultSectionSize())
                      : table->columnWidth(column);
    }
    const QScreen* screen = dialog.screen();
    // Leaves 80 pixels of the screen free: 1920 available pixels allow a table of 1840. Without a
    // screen the wanted width stands.
    const int screen_width = screen ? screen->availableGeometry().width() - 80 : width;
    // Set as a minimum so that it enters the dialog's size hint, from which the callers take their
    // width.
    table->setMinimumWidth(std::min(width, screen_width));
    return table;
}

}  // namespace

void QtDialogs::ShowList(const ListRequest& request) {
    QDialog dialog(Parent());
    auto* layout = new QVBoxLayout(&dialog);
    AddListTable(dialog, layout, request, nullptr);
    AddCloseButton(dialog, layout);
    // The size hint is right only once the table and the button are in the layout.
    dialog.resize(std::max(640, dialog.sizeHint().width()), 260);
    dialog.exec();
}

// Returns one flag for each row of the request, in its order. Accepting with nothing ticked gives
// a vector of false, whereas a cancel gives no vector at all.
std::optional<std::vector<bool>> QtDialogs::AskChecks(const ListRequest& request,
                                                      const QString& ok_text,
                                                      const std::vector<bool>& checked) {
    QDialog dialog(Parent());
    auto* layout = new QVBoxLayout(&dialog);
    QTableWidget* table = AddListTable(dialog, layout, request, &checked);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(ok_text, QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Enter takes nothing over unseen: the default is to cancel.
    ok->setAutoDefault(false);
    cancel->setDefault(true);
    layout->addWidget(buttons);
    dialog.resize(std::max(640, dialog.sizeHint().width()), 300);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    std::vector<bool> answer;
    for (int r = 0; r < table->rowCount(); ++r) {
        // A row without values has no item in its first column and counts as not ticked.
        answer.push_back(table->item(r, 0) && table->item(r, 0)->checkState() == Qt::Checked);
    }
    return answer;
}

void QtDialogs::ShowImage(const ImageRequest& request) {
    QDialog dialog(Parent());
    dialog.setWindowTitle(request.caption);
    auto* layout = new QVBoxLayout(&dialog);
    if (!request.note.isEmpty()) {
        auto* note = new QLabel(request.note);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel;
    // Data that cannot be read as PNG gives an empty picture; the note and the text still show.
    picture->setPixmap(QPixmap::fromImage(QImage::fromData(request.png, "PNG")));
    picture->setAccessibleName(request.caption);
    row->addWidget(picture);
    auto* text = new QLabel(request.text);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Every character is equally wide, so columns lined up with spaces in the text stay in line.
    text->setFont(fixed);
    row->addWidget(text);
    layout->addLayout(row);
    AddCloseButton(dialog, layout);
    dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
    dialog.exec();
}

// Each offer button stores its choice and accepts the dialog. Rejecting it, by the button at the
// foot or by Escape, always means going on without a table.
FirstStartChoice QtDialogs::AskFirstStart(const FirstStartRequest& request) {
    QDialog dialog(Parent());
    dialog.setWindowTitle(QStringLiteral("Erster Start: keine Tabelle"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(request.text);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    FirstStartChoice chosen = FirstStartChoice::WithoutTable;
    const struct {
        FirstStartChoice choice;
        QString title;
        QString description;
    } offers[] = {
        {FirstStartChoice::NewTable, QStringLiteral("&Neue, leere Tabelle anlegen"),
         QStringLiteral("im Ordner %1").arg(QDir::toNativeSeparators(request.new_folder))},
        {FirstStartChoice::TakeOver, QStringLiteral("&Alte Tabelle übernehmen …"),
         QStringLiteral("DATEN.DB des alten Programms wählen; sie wird nur gelesen und nach %1 "
                        "übernommen")
             .arg(QDir::toNativeSeparators(request.new_folder))},
        {FirstStartChoice::OtherFolder, QStringLiteral("Anderen &Ordner wählen …"),
         QStringLiteral("einen Ordner, der schon eine Tabelle hat oder in dem eine neue "
                        "entstehen soll")},
        {FirstStartChoice::Server, QStringLiteral("Tabelle auf einem &Server …"),
         QStringLiteral("eine Datenbank auf einem PostgreSQL-Server, für mehrere Arbeitsplätze; "
                        "das Kennwort steht in ~/.pgpass")},
    };
    for (const auto& offer : offers) {
        auto* button = new QCommandLinkButton(offer.title, offer.description);
        // Enter makes a new table only where the settings' folder is there.
        button->setAutoDefault(false);
        button->setDefault(offer.choice == FirstStartChoice::NewTable && !request.folder_missing);
        // The offer is copied into the handler, while dialog and chosen are taken by reference;
        // both live until exec has returned.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, offer] {
            chosen = offer.choice;
            dialog.accept();
        });
        layout->addWidget(button);
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* without =
        buttons->addButton(QStringLiteral("Ohne Tabelle weiter"), QDialogButtonBox::RejectRole);
    QObject::connect(without, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The counterpart to the default above: with the folder missing, Enter goes on without a table
    // and creates nothing.
    without->setDefault(request.folder_missing);
    layout->addWidget(buttons);
    dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog's size follows its contents, so the wrapped text needs a fixed width from which
    // its height can be worked out.
    text->setFixedWidth(460);
    if (dialog.exec() != QDialog::Accepted) {
        return FirstStartChoice::WithoutTable;
    }
    return chosen;
}

std::optional<QString> QtDialogs::AskOpenFileName(const QString& caption, const QString& folder,
                                                  const QString& filter) {
    return Chosen(QFileDialog::getOpenFileName(Parent(), caption, folder, filter));
}

std::optional<QString> QtDialogs::AskFolder(const QString& caption, const QString& folder) {
    return Chosen(QFileDialog::getExistingDirectory(Parent(), caption, folder));
}

// Returns only when work has ended, but handles events meanwhile. work runs outside the GUI thread
// and must not touch widgets; what it throws is thrown again here, to the caller.
void QtDialogs::RunWithProgress(const QString& text, const std::function<void()>& work) {
    QProgressDialog progress(text, QString(), 0, 0, Parent());
    progress.setWindowTitle(QStringLiteral("Bitte warten"));
    progress.setWindowModality(Qt::ApplicationModal);
    // There is no cancel button because nothing here could stop the work once it runs.
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.show();
    // The work runs on a thread of its own, so that the note stays drawn.
    std::exception_ptr failure;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is kept for
            // the caller.
            failure = std::current_exception();
        }
        // Set last, and after a failure too: otherwise the loop below would never end.
        done = true;
    });
    while (!done) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        // Keeps the loop from using a whole processor core, at the price of noticing the end up to
        // about 20 milliseconds late.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Needed before failure is read and before the locals the thread refers to go away; destroying
    // a thread not yet joined would end the program.
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::optional<SepaDayChoice> QtDialogs::AskSepaDay(const SepaDayRequest& request) {
    SepaDayDialog dialog(request, Parent());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Choice();
}

// The values given are not changed: the edited ones come back as a set of their own, or nothing
// after a cancel.
std::optional<SettingsRequest> QtDialogs::AskSettings(const SettingsRequest& request) {
    SettingsDialog dialog(request, Parent());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Values();
}
