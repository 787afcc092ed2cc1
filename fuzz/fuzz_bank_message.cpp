// A bank's message as anyone may hand it over: reading it either gives a
// message whose amounts are whole cents, or refuses it with a German reason;
// it never crashes, hangs or reads beyond its bytes.

#include <cstdlib>

#include "AppError.h"
#include "BankMessage.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    try {
        const BankMessage message = ParseBankMessage(input.All());
        for (const BankStatement& statement : message.statements) {
            for (const BankEntry& entry : statement.entries) {
                if (entry.cents < 0 || entry.position < 1) {
                    std::abort();
                }
                for (const BankTransaction& t : entry.transactions) {
                    if (t.cents < -1) {
                        std::abort();
                    }
                }
            }
        }
    } catch (const AppError& error) {
        if (error.Message().isEmpty()) {
            std::abort();
        }
    }
    return 0;
}
