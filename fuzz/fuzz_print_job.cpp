// The print job on any record: either a warning and no bytes to print, or a
// whole form with exactly one form feed, at its end, and no line that passes
// the printer's right margin.

#include <QList>

#include <cstdlib>

#include "FuzzInput.h"
#include "PaymentForm.h"
#include "PrintJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    PaymentRecord record;
    for (QString& value : record.values) {
        value = input.NextText();
    }
    const PreparedForm form = PrepareForm(record);
    if (form.warning) {
        if (form.warning->Text().isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const QByteArray& bytes = form.bytes;
    if (bytes.count('\f') != 1 || !bytes.endsWith('\f')) {
        std::abort();
    }
    // The form's own codes take no room on the paper; nothing else is a control code.
    QByteArray paper = bytes;
    paper.replace("\x1b\x33\x02", "").replace("\x1b\x40", "");
    for (const QByteArray& line : paper.chopped(1).split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (text.size() > kFormColumns) {
            std::abort();
        }
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                std::abort();
            }
        }
    }
    return 0;
}
