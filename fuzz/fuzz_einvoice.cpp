// An e-invoice's XML as any stranger may send it: reading it gives an
// invoice, whose refusal or order is made without a crash, or a German
// reason; it never crashes, hangs or reads beyond its bytes.

#include <cstdlib>

#include "EInvoice.h"
#include "EInvoiceOrder.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    QString error;
    const std::optional<EInvoice> invoice = ParseEInvoice(input.All(), &error);
    if (!invoice) {
        if (error.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    if (EInvoiceRefusal(*invoice).isEmpty()) {
        const PaymentRecord order =
            OrderFromEInvoice(*invoice, invoice->accounts.front(), QStringLiteral("18.12.26"));
        if (order[PaymentField::Emp_Konto].isEmpty() || order[PaymentField::Betrag].isEmpty()) {
            std::abort();
        }
    }
    (void)EInvoiceDescription(*invoice);
    return 0;
}
