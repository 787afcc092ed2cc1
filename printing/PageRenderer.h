#pragma once

#include <QImage>
#include <QString>

#include <vector>

#include "EscpPage.h"

// Pictures of printed pages at true scale: 8.5 inches wide (wider when text
// runs past the edge, which is then marked in red), as long as the text
// needs, in a monospaced font at 10 characters per inch.
struct RenderOptions {
    double dpi = 120;
    bool rulers = true;  // faint column and line rulers
};

QImage RenderPage(const PrintedPage& page, const RenderOptions& options = {});
// All pages one below the other, with a grey gap between them.
QImage RenderPages(const std::vector<PrintedPage>& pages, const RenderOptions& options = {});

// Writes the pages as PNG (the first page; further pages below it) or PDF
// (one PDF page each), chosen by the file name's ending. Raises AppError.
void WritePages(const std::vector<PrintedPage>& pages, const QString& path);
