// A GiroCode's payload as any invoice may carry it: reading never fails
// other than with a reason, and a code that is read makes an order whose own
// code says the same account and amount.

#include <cstdlib>

#include "AccountCheck.h"
#include "FuzzInput.h"
#include "GiroCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    QString reason;
    const std::optional<GiroCode> code = ParseGiroCode(input.All(), &reason);
    if (!code) {
        if (reason.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    if (CheckedIban(code->iban) != code->iban || code->name.isEmpty() || code->name.size() > 70 ||
        code->cents < 0 || code->cents > 99'999'999'999) {
        std::abort();
    }
    const PaymentRecord order = OrderFromGiroCode(*code, QStringLiteral("15.12.26"));
    const QByteArray again = GiroCodePayload(order, &reason);
    if (again.isEmpty()) {
        return 0;  // a text the banks' characters make longer than allowed
    }
    const std::optional<GiroCode> reread = ParseGiroCode(again, &reason);
    if (!reread || reread->iban != code->iban || reread->cents != code->cents) {
        std::abort();
    }
    return 0;
}
