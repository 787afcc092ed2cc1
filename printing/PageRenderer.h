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
    // The most pixels one picture of several pages may have (at most about
    // 240 MB in memory); pages past it are left out.
    qint64 max_pixels = 60'000'000;
};

QImage RenderPage(const PrintedPage& page, const RenderOptions& options = {});
// The pages one below the other, with a grey gap between them, as many as
// fit into options.max_pixels; shown, when given, counts those drawn.
QImage RenderPages(const std::vector<PrintedPage>& pages, const RenderOptions& options = {},
                   int* shown = nullptr);

// Writes the pages as PNG (one below the other, as many as the picture's
// size allows) or PDF (one PDF page each), chosen by the file name's ending,
// and returns how many pages were written. Raises AppError.
int WritePages(const std::vector<PrintedPage>& pages, const QString& path);
