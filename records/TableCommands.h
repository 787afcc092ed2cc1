#pragma once

#include <functional>

#include "Dialogs.h"
#include "Store.h"

class PaymentTable;
class SaveConflict;

// The window's commands on the table itself. Each saves what is pending
// where the window did so, and asks through dialogs; failures raise AppError.

// Runs one command on table as the window's command boundary does: a save
// conflict the command meets ends it and is resolved by the user (see
// ResolveConflict); any other failure is reported (RunCommand); a note that
// the server kept the command waiting is closed. False when it failed.
bool RunOnTable(Dialogs& dialogs, PaymentTable& table, const std::function<void()>& command);

// "&Ident suchen": asks for the full Ident; a record that has it becomes
// current with today's date in Leer, ready for the amount. Without one the
// user is told. True when one was found.
bool SearchIdent(Dialogs& dialogs, PaymentTable& table);

// "&Name suchen": asks for the start of a payee's name and moves to the
// nearest one in name order.
void SearchName(Dialogs& dialogs, PaymentTable& table);

// The navigator's delete: the current record goes once the user confirms.
void DeleteAfterAsking(Dialogs& dialogs, PaymentTable& table);

// A save refused because another workstation saved the record meanwhile:
// shows both values of each field and saves the typing or drops it, as the
// user chooses ("Eingabe verwerfen" the default).
void ResolveConflict(Dialogs& dialogs, PaymentTable& table, const SaveConflict& conflict);

// While a server keeps a command waiting: after a moment the user is told
// and offered "Abbrechen"; the typing stays either way.
ServerWait ServerWaitAsking(Dialogs& dialogs);
