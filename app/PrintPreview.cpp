/*
 * Shows the pages as one picture in a scroll area and lets the user zoom, print or save them as
 * PDF. Every change of zoom goes through SetZoom, which limits the factor and has ShowPages render
 * the same stored pages anew. The first show event fits the picture to the window, after which the
 * zoom belongs to the user. Printing is left to the callback from the constructor, while the PDF
 * is written here from the same pages.
 */
#include "PrintPreview.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "ErrorReport.h"
#include "PageRenderer.h"

namespace {
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
}  // namespace

PrintPreview::PrintPreview(std::vector<PrintedPage> pages, const QString& warning, Dialogs& dialogs,
                           std::function<void()> print, QWidget* parent)
    : QWidget(parent, Qt::Window),
      pages_(std::move(pages)),
      dialogs_(dialogs),
      print_(std::move(print)) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Vorschau der Auszahlungsanordnung"));
    setWindowModality(Qt::ApplicationModal);
    // Closing deletes the window, so it has to be created with new, and no pointer to it or its
    // buttons may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 620);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    picture_ = new QLabel;
    scroll_->setWidget(picture_);

    auto* zoom_out = new QPushButton(QStringLiteral("–"), this);
    auto* zoom_in = new QPushButton(QStringLiteral("+"), this);
    auto* fit = new QPushButton(QStringLiteral("Ganze &Breite"), this);
    auto* true_size = new QPushButton(QStringLiteral("&Originalgröße"), this);
    print_button_ = new QPushButton(QStringLiteral("&Drucken"), this);
    pdf_button_ = new QPushButton(QStringLiteral("Als PDF speichern ..."), this);
    close_button_ = new QPushButton(QStringLiteral("Schließen"), this);
    zoom_out->setObjectName(QStringLiteral("ZoomOut"));
    zoom_in->setObjectName(QStringLiteral("ZoomIn"));
    zoom_out->setShortcut(QKeySequence::ZoomOut);
    zoom_in->setShortcut(QKeySequence::ZoomIn);
    close_button_->setShortcut(Qt::Key_Escape);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(zoom_out);
    buttons->addWidget(zoom_in);
    buttons->addWidget(fit);
    buttons->addWidget(true_size);
    buttons->addStretch();
    buttons->addWidget(print_button_);
    buttons->addWidget(pdf_button_);
    buttons->addWidget(close_button_);
    warning_ = new QLabel(warning, this);
    warning_->setObjectName(QStringLiteral("WarningLabel"));
    warning_->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff0c0; color: #a00000; border: 1px solid #d08000; padding: 6px; "
        "font-weight: bold; }"));
    // Hidden, the label takes no room in the layout.
    warning_->setVisible(!warning.isEmpty());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning_);
    layout->addWidget(scroll_, 1);
    layout->addLayout(buttons);

    // Steps multiply, so one step out undoes one step in: 1.0 becomes 1.25 and then 1.0 again,
    // unless a limit cut the step.
    connect(zoom_out, &QPushButton::clicked, this, [this] { SetZoom(zoom_ / 1.25); });
    connect(zoom_in, &QPushButton::clicked, this, [this] { SetZoom(zoom_ * 1.25); });
    connect(fit, &QPushButton::clicked, this, &PrintPreview::FitWidth);
    connect(true_size, &QPushButton::clicked, this, [this] { SetZoom(1.0); });
    connect(print_button_, &QPushButton::clicked, this, [this] { print_(); });
    connect(pdf_button_, &QPushButton::clicked, this, &PrintPreview::SaveAsPdf);
    connect(close_button_, &QPushButton::clicked, this, &QWidget::close);
    ShowPages();
}

void PrintPreview::SetZoom(double zoom) {
    // At 4.0 another step in would give 5.0 and stays at 4.0.
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    ShowPages();
}

void PrintPreview::FitWidth() {
    // Starts from the paper's width and grows only if a character stands further right, so that
    // text beyond the paper's edge is fitted in too.
    int width = kPaperWidth;
    for (const PrintedPage& page : pages_) {
        for (const PlacedChar& c : page.chars) {
            width = std::max(width, c.x + 2 * kColumnWidth);
        }
    }
    const double screen_dpi = logicalDpiX();
    const double available = scroll_->viewport()->width() - 2;
    // The divisor is the width in pixels at zoom 1.0. At 96 dpi, 8 inches take 768 pixels; with
    // 576 available the zoom becomes 0.75.
    SetZoom(available / (width * screen_dpi / kUnitsPerInch));
}

void PrintPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The viewport has its real width only now, not in the constructor. Later show events must not
    // fit again, or they would discard the zoom the user chose.
    if (!fitted_) {
        fitted_ = true;
        FitWidth();
    }
}

void PrintPreview::ShowPages() {
    // Drawn anew at the zoomed resolution, so text stays sharp at any size.
    RenderOptions options;
    options.dpi = logicalDpiX() * zoom_;
    picture_->setPixmap(QPixmap::fromImage(RenderPages(pages_, options)));
    // The scroll area does not resize its widget, so the label has to take the new picture's size
    // itself for the scroll bars to match.
    picture_->adjustSize();
}

void PrintPreview::SaveAsPdf() {
    const auto path = dialogs_.AskSaveFileName(
        QStringLiteral("Als PDF speichern"),
        QDir::current().filePath(QStringLiteral("Auszahlungsanordnung.pdf")),
        QStringLiteral("PDF-Dateien (*.pdf)"));
    if (!path) {
        return;
    }
    QString target = *path;
    if (!target.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        target += QStringLiteral(".pdf");
    }
    // The command holds target by reference and must therefore run before this method returns.
    RunCommand(dialogs_, [this, &target] { WritePages(pages_, target); });
}
